/*
 * Runs a callable on a POSIX thread of a chosen stack size and blocks until it ends. A failure in
 * any step before the thread starts gives false, with the work not run.
 */
#include "large_stack_thread.h"

#include <pthread.h>

namespace hollowgate {
namespace {

class ThreadAttributes {
  public:
    ThreadAttributes() { ok_ = pthread_attr_init(&attributes_) == 0; }
    ~ThreadAttributes() {
        if (ok_) pthread_attr_destroy(&attributes_);
    }
    ThreadAttributes(const ThreadAttributes&) = delete;
    ThreadAttributes& operator=(const ThreadAttributes&) = delete;

    bool set_stack_size(std::size_t size) {
        return ok_ && pthread_attr_setstacksize(&attributes_, size) == 0;
    }
    const pthread_attr_t* get() const { return &attributes_; }

  private:
    pthread_attr_t attributes_{};
    bool ok_ = false;
};

// No exception may leave the work: one that escaped the thread would terminate the program.
void* run_work(void* work) {
    (*static_cast<const std::function<void()>*>(work))();
    return nullptr;
}

}  // namespace

bool run_on_thread_with_stack(std::size_t stack_size, const std::function<void()>& work) {
    ThreadAttributes attributes;
    if (!attributes.set_stack_size(stack_size)) return false;
    pthread_t thread;
    // pthread_create takes a plain void*; run_work puts the const back before calling.
    auto* argument = const_cast<std::function<void()>*>(&work);
    if (pthread_create(&thread, attributes.get(), run_work, argument) != 0) return false;
    // The thread borrows the caller's function object, so returning before it ends could leave it
    // with a dangling pointer.
    pthread_join(thread, nullptr);
    return true;
}

}  // namespace hollowgate
