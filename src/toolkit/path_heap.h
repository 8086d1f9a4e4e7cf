#pragma once
// The open list shared by the path searches: a binary min-heap of cells keyed by priority, root
// at index 1. Each cell remembers where it sits, so a cheaper route found for a queued cell
// moves it up in O(log n) instead of a scan of the whole heap. The tie rules are fixed because
// they decide which of several equally cheap paths a search returns: taking the root moves the
// last entry down past children of equal priority; a new or improved entry rises only past
// strictly greater parents.

#include <cstddef>
#include <cstdint>
#include <vector>

class PathHeap {
public:
    /// Room for every cell of a grid of `cells` cells; empties the heap.
    void resize(int cells) {
        entries_.assign(static_cast<size_t>(cells) + 2, Entry{0, 0});
        position_.assign(static_cast<size_t>(cells), 0);
        size_ = 0;
    }

    void clear() { size_ = 0; }
    bool empty() const { return size_ == 0; }
    int size() const { return size_; }
    int topCell() const { return entries_[1].cell; }
    int topPriority() const { return entries_[1].priority; }

    /// Queues a cell that is not in the heap.
    void push(int cell, int priority) {
        ++size_;
        entries_[size_] = Entry{priority, cell};
        position_[cell] = size_;
        siftUp(size_);
    }

    /// Lowers the priority of a queued cell.
    void improve(int cell, int priority) {
        int at = position_[cell];
        entries_[at].priority = priority;
        siftUp(at);
    }

    /// Removes the root.
    void pop() {
        entries_[1] = entries_[size_];
        position_[entries_[1].cell] = 1;
        --size_;
        siftDown();
    }

private:
    struct Entry {
        int32_t priority;
        int32_t cell;
    };

    void siftUp(int at) {
        const Entry moving = entries_[at];
        while (at != 1 && moving.priority < entries_[at >> 1].priority) {
            entries_[at] = entries_[at >> 1];
            position_[entries_[at].cell] = at;
            at >>= 1;
        }
        entries_[at] = moving;
        position_[moving.cell] = at;
    }

    // The moving entry goes down past every child that is not greater than it, always towards
    // the smaller child (the right one on equal priorities). Done bottom-up: the hole first runs
    // down that path to the bottom, comparing only the two children, and the entry then rises
    // back only while its parent is strictly greater; the place it ends in is the same.
    void siftDown() {
        if (size_ <= 1) return;
        const Entry moving = entries_[1];
        Entry* const e = entries_.data();
        int at = 1;
        for (;;) {
            const int child = at << 1;
            if (child > size_) break;
            const int to = child + 1 <= size_ && e[child + 1].priority <= e[child].priority ? child + 1 : child;
            e[at] = e[to];
            position_[e[at].cell] = at;
            at = to;
        }
        while (at > 1 && e[at >> 1].priority > moving.priority) {
            e[at] = e[at >> 1];
            position_[e[at].cell] = at;
            at >>= 1;
        }
        e[at] = moving;
        position_[moving.cell] = at;
    }

    std::vector<Entry> entries_;     ///< by heap index; [0] unused
    std::vector<int32_t> position_;  ///< heap index of each queued cell
    int size_ = 0;
};
