// String lists: an ordered sequence of UTF-16 entries. TStrings is what any
// list offers, a memo's lines included; TStringList is the plain one.
// As in the framework they are modelled on, a list that runs out of memory
// raises the framework's EOutOfMemory, whatever the kind of list.
#pragma once

#include <cstddef>
#include <new>
#include <span>
#include <vector>

#include "platform/text.h"
#include "workbench/exception.h"

class TStrings {
public:
    virtual ~TStrings() = default;

    // The entries, in order.
    virtual std::span<const text::WideString> Items() const = 0;
    std::size_t Count() const { return Items().size(); }
    const text::WideString& operator[](std::size_t index) const { return Items()[index]; }

    void Clear() {
        OutOfMemoryIsAnException([&] { DoClear(); });
    }
    // Appends one entry.
    void Add(text::WideView entry) {
        OutOfMemoryIsAnException([&] { DoAdd(entry); });
    }
    // Appends all entries of source, in order.
    void AddStrings(const TStrings& source) {
        OutOfMemoryIsAnException([&] { DoAddStrings(source); });
    }

protected:
    // What each kind of list does; an allocation failure may leave as
    // std::bad_alloc.
    virtual void DoClear() = 0;
    virtual void DoAdd(text::WideView entry) = 0;
    virtual void DoAddStrings(const TStrings& source) = 0;

private:
    template <typename Operation>
    static void OutOfMemoryIsAnException(Operation operation) {
        try {
            operation();
        } catch (const std::bad_alloc&) {
            throw EOutOfMemory();
        }
    }
};

class TStringList : public TStrings {
public:
    std::span<const text::WideString> Items() const override { return items_; }

protected:
    void DoClear() override { items_.clear(); }
    void DoAdd(text::WideView entry) override { items_.emplace_back(entry); }
    void DoAddStrings(const TStrings& source) override {
        for (const text::WideString& entry : source.Items()) DoAdd(entry);
    }

private:
    std::vector<text::WideString> items_;
};
