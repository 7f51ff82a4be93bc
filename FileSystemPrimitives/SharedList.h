#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace kelvarin {

// An immutable list whose copies share one vector: an inventory of thousands of objects, or the
// tools a screen shows, passes through reports, filters and presenters without being copied.
// Reads as a const vector; a new list is made, never changed in place.
template <class T> class SharedList {
public:
    using value_type = T;
    using size_type = std::size_t;
    using const_iterator = typename std::vector<T>::const_iterator;
    using iterator = const_iterator;

    SharedList() = default;
    SharedList(std::vector<T> items)
        : items_(items.empty() ? nullptr : std::make_shared<const std::vector<T>>(std::move(items))) {}
    SharedList(std::initializer_list<T> items) : SharedList(std::vector<T>(items)) {}

    const std::vector<T>& vector() const {
        static const std::vector<T> none;
        return items_ ? *items_ : none;
    }
    operator const std::vector<T>&() const { return vector(); }

    const_iterator begin() const { return vector().begin(); }
    const_iterator end() const { return vector().end(); }
    size_type size() const { return items_ ? items_->size() : 0; }
    bool empty() const { return size() == 0; }
    const T& operator[](size_type index) const { return (*items_)[index]; }
    const T& front() const { return items_->front(); }
    const T& back() const { return items_->back(); }

    // The same vector, not only equal values: a cheap test that nothing was made again.
    bool sharesWith(const SharedList& other) const { return items_ == other.items_; }
    // One of the list's items, kept alive by the list.
    std::shared_ptr<const T> share(size_type index) const {
        return std::shared_ptr<const T>(items_, &(*items_)[index]);
    }

    friend bool operator==(const SharedList& a, const SharedList& b) {
        return a.items_ == b.items_ || a.vector() == b.vector();
    }

private:
    std::shared_ptr<const std::vector<T>> items_;
};

} // namespace kelvarin
