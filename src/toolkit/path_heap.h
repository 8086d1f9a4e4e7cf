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
        Entry* const e = entries_.data();
        int at = 1;
        // Child selection without branches: which child wins is a coin toss to the predictor.
        for (;;) {
            const int child = at << 1;
            if (child > size_) break;
            int to = at;
            int best = moving.priority;
            const int first = e[child].priority;
            const bool takeFirst = best >= first;
            to = takeFirst ? child : to;
            best = takeFirst ? first : best;
            if (child + 1 <= size_) to = best >= e[child + 1].priority ? child + 1 : to;
            if (to == at) break;
            e[at] = e[to];
            position_[e[at].cell] = at;
            at = to;
        }
        e[at] = moving;
        position_[moving.cell] = at;
    }

    std::vector<Entry> entries_;     ///< by heap index; [0] unused
    std::vector<int32_t> position_;  ///< heap index of each queued cell
    int size_ = 0;
};
