// The workbench's one exception class. Handlers catch only this class; its
// text is what gets reported to the user.
#pragma once

#include <utility>

#include "platform/text.h"

class Exception {
public:
    explicit Exception(text::WideString message) : message_(std::move(message)) {}
    const text::WideString& ToString() const { return message_; }

private:
    text::WideString message_;
};

// An allocation failed. Raised in place of std::bad_alloc by the framework's
// own operations (string lists), so that handlers of Exception see it.
class EOutOfMemory : public Exception {
public:
    EOutOfMemory() : Exception(ZAL_WIDE("Out of memory")) {}
};
