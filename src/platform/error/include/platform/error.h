// The error the platform raises when an operation fails; its text is shown to the user.
#pragma once

#include <stdexcept>

class PlatformError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;  // the text is UTF-8
};
