#pragma once

#include <cstddef>
#include <functional>

namespace hollowgate {

inline constexpr std::size_t kContextStackSize = 8 * 1024 * 1024;

// Runs `work` on a new thread with the given stack size and waits for it.
// Returns false when no such thread could be created (work did not run).
bool run_on_thread_with_stack(std::size_t stack_size, const std::function<void()>& work);

}  // namespace hollowgate
