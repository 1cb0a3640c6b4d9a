// Creates the game's instance lock and holds it, with no receiving window,
// until its standard input closes.
#include <windows.h>

#include <cstdio>
#include <string>

#include "identity.h"
#include "launch_message.h"

int main() {
    const std::string name = hollowgate::instance_names(hollowgate::kIdentifier).lock;
    HANDLE lock = CreateMutexA(nullptr, TRUE, name.c_str());
    if (!lock) return 1;
    std::puts("holding");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    CloseHandle(lock);
    return 0;
}
