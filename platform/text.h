// Text conversion between the library's UTF-16 and the narrow encodings the
// programs write: UTF-8 for files, the locale's character set for the console.
#pragma once

#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/wide.h"

namespace text {

using WideString = std::basic_string<WideChar>;
using WideView = std::basic_string_view<WideChar>;

// An allocator that leaves new elements uninitialised, so that a buffer can
// grow without being cleared first: conversions write every byte they keep.
template <typename T>
struct UninitializedAllocator : std::allocator<T> {
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args) {
        if constexpr (sizeof...(Args) == 0) {
            ::new (static_cast<void*>(at)) U;
        } else {
            ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
        }
    }
};

using Bytes = std::vector<char, UninitializedAllocator<char>>;

// A returned text as a view; a null text is empty.
inline WideView View(WideText text) { return text ? WideView(text) : WideView(); }

// Takes the character set of the console output from the user's environment
// (LC_CTYPE). Call once at start-up, before the first ToLocale.
void UseUserLocale();

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string ToUtf8(WideView text);

// UTF-8 to UTF-16; a malformed sequence becomes U+FFFD.
WideString FromUtf8(std::string_view text);

// UTF-16 to the user's character set (the ANSI code page on Windows): a
// character the set lacks becomes its default character. Replaces the content
// of out, reusing its storage, with the text and a terminating zero byte.
void ToLocale(WideView text, Bytes& out);

// Receives a converted text piece by piece, in order.
using PieceSink = std::function<void(std::string_view piece)>;

// The same conversion as ToLocale, handed to `write` in pieces as it goes,
// so that a text of any length passes through one small buffer (`buffer`,
// reused from call to call) and is never held whole. The pieces joined are
// exactly the bytes ToLocale gives (without its terminating zero byte): no
// character is split between two pieces, and a surrogate pair is converted
// as one character.
void ToLocale(WideView text, Bytes& buffer, const PieceSink& write);

}  // namespace text
