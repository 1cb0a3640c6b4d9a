// Runs a program with user namespaces refused to it and everything it starts,
// as a kernel or container that gives ordinary users none does: unshare and
// clone asking for one fail with EPERM, clone3 (whose flags a filter cannot
// read) with ENOSYS, so that callers fall back to clone.
#include <sched.h>
#include <seccomp.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace {

struct SeccompRelease {
    void operator()(scmp_filter_ctx filter) const { seccomp_release(filter); }
};

bool refuse_user_namespaces() {
    const std::unique_ptr<void, SeccompRelease> filter(seccomp_init(SCMP_ACT_ALLOW));
    if (!filter) return false;
    const scmp_datum_t user = CLONE_NEWUSER;
    return seccomp_rule_add(filter.get(), SCMP_ACT_ERRNO(EPERM), SCMP_SYS(unshare), 1,
                            SCMP_A0(SCMP_CMP_MASKED_EQ, user, user)) == 0 &&
           seccomp_rule_add(filter.get(), SCMP_ACT_ERRNO(EPERM), SCMP_SYS(clone), 1,
                            SCMP_A0(SCMP_CMP_MASKED_EQ, user, user)) == 0 &&
           seccomp_rule_add(filter.get(), SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0 &&
           seccomp_load(filter.get()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: without_user_namespaces PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    if (!refuse_user_namespaces()) {
        std::perror("without_user_namespaces: cannot load the seccomp filter");
        return 2;
    }
    execvp(argv[1], argv + 1);
    std::perror("without_user_namespaces: cannot start the program");
    return 127;
}
