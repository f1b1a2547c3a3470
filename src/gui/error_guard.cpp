#include "error_guard.h"

#include <exception>
#include <iostream>

namespace orvane {

bool run_guarded(const std::function<void()>& action) noexcept
{
    try {
        action();
        return true;
    } catch (const std::exception& failure) {
        std::cerr << failure.what() << std::endl;
    } catch (...) {
        std::cerr << "an action failed for an unknown reason" << std::endl;
    }
    return false;
}

}  // namespace orvane
