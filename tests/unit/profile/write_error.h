// What a settings write that fails reports, for the profile tests.
#pragma once

#include "platform/profile/profile.h"

#include <functional>
#include <string>

namespace zentrik::testing {

// The text of the ProfileWriteError the write raises, "(no error)" when it raises none.
inline std::string ErrorOf(const std::function<void()>& write)
{
    try {
        write();
    } catch (const platform::ProfileWriteError& e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace zentrik::testing
