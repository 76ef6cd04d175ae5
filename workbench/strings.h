// String lists: an ordered sequence of UTF-16 entries. TStrings is what any
// list offers, a memo's lines included; TStringList is the plain one.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "platform/text.h"

class TStrings {
public:
    virtual ~TStrings() = default;

    // The entries, in order.
    virtual std::span<const text::WideString> Items() const = 0;
    std::size_t Count() const { return Items().size(); }
    const text::WideString& operator[](std::size_t index) const { return Items()[index]; }

    virtual void Clear() = 0;
    // Appends one entry.
    virtual void Add(text::WideView entry) = 0;
    // Appends all entries of source, in order.
    virtual void AddStrings(const TStrings& source) = 0;
};

class TStringList : public TStrings {
public:
    std::span<const text::WideString> Items() const override { return items_; }
    void Clear() override { items_.clear(); }
    void Add(text::WideView entry) override { items_.emplace_back(entry); }
    void AddStrings(const TStrings& source) override {
        for (const text::WideString& entry : source.Items()) Add(entry);
    }

private:
    std::vector<text::WideString> items_;
};
