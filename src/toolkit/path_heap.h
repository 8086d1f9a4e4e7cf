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

    void siftDown() {
        if (size_ <= 1) return;
        const Entry moving = entries_[1];
        int at = 1;
        for (;;) {
            const int child = at << 1;
            int to = at;
            int best = moving.priority;
            if (child + 1 <= size_) {
                if (best >= entries_[child].priority) to = child, best = entries_[child].priority;
                if (best >= entries_[child + 1].priority) to = child + 1;
            } else if (child <= size_) {
                if (best >= entries_[child].priority) to = child;
            }
            if (to == at) break;
            entries_[at] = entries_[to];
            position_[entries_[at].cell] = at;
            at = to;
        }
        entries_[at] = moving;
        position_[moving.cell] = at;
    }

    std::vector<Entry> entries_;     ///< by heap index; [0] unused
    std::vector<int32_t> position_;  ///< heap index of each queued cell
    int size_ = 0;
};
