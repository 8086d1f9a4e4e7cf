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
    void push(int cell, int priority) { siftUp(++size_, Entry{priority, cell}); }

    /// Lowers the priority of a queued cell.
    void improve(int cell, int priority) { siftUp(position_[cell], Entry{priority, cell}); }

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

    // The sizes and arrays are read into locals once: every position written is an int32_t,
    // which as far as the compiler knows could be size_, forcing a reload at each level.
    // The entry is placed once, where it stops; on the way the parents it passes move down.
    void siftUp(int at, const Entry moving) {
        Entry* const e = entries_.data();
        int32_t* const position = position_.data();
        while (at != 1 && moving.priority < e[at >> 1].priority) {
            e[at] = e[at >> 1];
            position[e[at].cell] = at;
            at >>= 1;
        }
        e[at] = moving;
        position[moving.cell] = at;
    }

    // The moving entry goes down past every child that is not greater than it, always towards
    // the smaller child (the right one on equal priorities). Done bottom-up: the hole first runs
    // down that path to the bottom, comparing only the two children, and the entry then rises
    // back only while its parent is strictly greater; the place it ends in is the same.
    void siftDown() {
        const int size = size_;
        if (size <= 1) return;
        Entry* const e = entries_.data();
        int32_t* const position = position_.data();
        const Entry moving = e[1];
        int at = 1;
        // While both children exist the choice is a 0 or 1 added to the index, not a jump: which
        // child is smaller is a coin toss the branch predictor would lose half the time.
        // Where all four grandchildren exist two levels go at once: the choices between the
        // grandchildren are made alongside the choice of child, not after it, which halves the
        // chain of loads and comparisons each level would otherwise wait on.
        while (4 * at + 3 <= size) {
            const int first = 4 * at;
            const int child = 2 * at + (e[2 * at + 1].priority <= e[2 * at].priority);
            const int left = first + (e[first + 1].priority <= e[first].priority);
            const int right = first + 2 + (e[first + 3].priority <= e[first + 2].priority);
            const int grandchild = left + ((right - left) & -(child & 1));
            e[at] = e[child];
            position[e[at].cell] = at;
            e[child] = e[grandchild];
            position[e[child].cell] = child;
            at = grandchild;
        }
        for (int child = at << 1; child < size; child = at << 1) {
            const int to = child + (e[child + 1].priority <= e[child].priority);
            e[at] = e[to];
            position[e[at].cell] = at;
            at = to;
        }
        if (at << 1 == size) {  // a last parent with only a left child
            e[at] = e[size];
            position[e[at].cell] = at;
            at = size;
        }
        while (at > 1 && e[at >> 1].priority > moving.priority) {
            e[at] = e[at >> 1];
            position[e[at].cell] = at;
            at >>= 1;
        }
        e[at] = moving;
        position[moving.cell] = at;
    }

    std::vector<Entry> entries_;     ///< by heap index; [0] unused
    std::vector<int32_t> position_;  ///< heap index of each queued cell
    int size_ = 0;
};
