// Run-length coding of a batch of rows, half of them on a second thread.
// Our own formats code every row on its own, so a batch splits cleanly;
// the bytes are then written in order by the caller.
#pragma once

#include <QtGlobal>

#include <cstdint>
#include <future>
#include <system_error>
#include <vector>

namespace qorv::convert {

struct CodedRows {
    qsizetype room = 0;              // bytes reserved for each row
    std::vector<std::uint8_t> coded; // row r at r * room
    std::vector<qsizetype> used;     // bytes row r took

    const std::uint8_t *row(int r) const { return coded.data() + r * room; }
};

// code(r, out) codes row r into out (room bytes) and returns the bytes used.
template<typename Code>
void codeRows(int count, qsizetype room, CodedRows &rows, const Code &code)
{
    rows.room = room;
    rows.coded.resize(size_t(count) * size_t(room));
    rows.used.resize(size_t(count));
    const auto range = [&](int from, int to) {
        for (int r = from; r < to; ++r)
            rows.used[size_t(r)] = code(r, rows.coded.data() + r * room);
    };
    const int half = count / 2;
    std::future<void> second;
    try {
        second = std::async(std::launch::async, range, half, count);
    } catch (const std::system_error &) {
        // No second thread to be had: all on this one.
    }
    range(0, half);
    if (second.valid())
        second.get();
    else
        range(half, count);
}

} // namespace qorv::convert
