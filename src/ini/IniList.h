#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "ini/IniText.h"
#include "zud/ScopeExit.h"

namespace ox::ini {

/// Orders trimmed names, and pointers to what has one.
struct NameOrder {
    using is_transparent = void;

    template <class A, class B>
    bool operator()(const A& a, const B& b) const noexcept {
        return compare(nameOf(a), nameOf(b)) < 0;
    }

    int compare(std::string_view a, std::string_view b) const noexcept {
        return caseSensitive ? a.compare(b) : compareIgnoringCase(a, b);
    }

    /// A caller's text as a name: white space around it counts only where letter case does.
    std::string_view lookupName(std::string_view text) const noexcept {
        return caseSensitive ? text : trim(text);
    }

    static std::string_view nameOf(std::string_view name) noexcept { return name; }
    static std::string_view nameOf(const auto& entry) noexcept { return entry->name; }

    bool caseSensitive = false;
};

/// Owns the sections of a file or the items of a section, in the order in which they were added or,
/// once sorted, by name. Entries never move in memory.
///
/// Names may repeat. They are indexed by a tree, which no choice of names can slow down, so an
/// entry is renamed only inside rework().
template <class Entry>
class IniList {
public:
    using Entries = std::vector<std::unique_ptr<Entry>>;

    explicit IniList(NameOrder order = {}) : index_(order) {}

    auto begin() const noexcept { return entries_.begin(); }
    auto end() const noexcept { return entries_.end(); }
    int32_t count() const noexcept { return static_cast<int32_t>(entries_.size()); }
    NameOrder order() const noexcept { return index_.key_comp(); }

    /// The first entry is at 1. Null where there is none.
    Entry* at(int32_t position) const noexcept {
        return position >= 1 && position <= count() ? entries_[position - 1].get() : nullptr;
    }

    /// The first entry of that name, or null.
    Entry* find(std::string_view name) const noexcept {
        const auto found = index_.lower_bound(name);
        return found == index_.end() || order()(name, *found) ? nullptr : *found;
    }

    /// Changes nothing when it throws.
    Entry& add(Entry entry) {
        auto owned = std::make_unique<Entry>(std::move(entry));
        const auto indexed = index_.insert(owned.get());
        zud::ScopeExit undo([&] { index_.erase(indexed); });
        entries_.insert(sorted_ ? std::upper_bound(begin(), end(), owned, order()) : end(),
                        std::move(owned));
        undo.dismiss();
        return **indexed;
    }

    void remove(Entry* entry) noexcept {
        index_.erase(std::find(index_.lower_bound(entry), index_.end(), entry));
        std::erase_if(entries_, [&](const auto& owned) { return owned.get() == entry; });
    }

    /// Lets `edit` rename entries and reset those that are to go. The list is whole again
    /// afterwards, also when `edit` throws.
    template <class Edit>
    void rework(Edit edit) {
        const zud::ScopeExit restore([this] { reindex(order()); });
        edit(entries_);
    }

    void setOrder(NameOrder newOrder) noexcept { reindex(newOrder); }

    void sort() noexcept {
        if (!std::exchange(sorted_, true)) reindex(order());
    }

private:
    using Index = std::multiset<Entry*, NameOrder>;

    /// Reuses the old index's nodes, and so cannot fail.
    void reindex(NameOrder newOrder) noexcept {
        std::erase(entries_, nullptr);
        if (sorted_) std::stable_sort(entries_.begin(), entries_.end(), newOrder);
        Index spare = std::exchange(index_, Index(newOrder));
        for (const auto& entry : entries_) {
            auto node = spare.extract(spare.begin());
            node.value() = entry.get();
            index_.insert(index_.end(), std::move(node));
        }
    }

    Entries entries_;
    Index index_;  // entries of equal name stand in the order of entries_
    bool sorted_ = false;
};

}  // namespace ox::ini
