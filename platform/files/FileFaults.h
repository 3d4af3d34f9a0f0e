#pragma once

#include "platform/core/Win32Types.h"

#include <cstdint>

namespace ce {

// A test hook in the file layer. Every operation that reads or changes
// stored files (opening, reading, writing, flushing, copying, moving,
// deleting, creating and removing folders, changing attributes or times)
// is counted; queries (attributes, searches) are not.
//
// - FailOperation(n): the n-th counted operation fails cleanly, without
//   effect; the ones after it work again.
// - PowerLossAt(n): the n-th counted operation is cut short (a write or a
//   copy leaves a part of its data behind) and every later one fails, as
//   when the power goes; Reset() is the next boot.
class FileFaults {
public:
    enum class Outcome { Proceed, Fail, CutShort };

    static void FailOperation(std::uint64_t n);
    static void PowerLossAt(std::uint64_t n);
    static void Reset();

    // Counted operations since the last Reset.
    static std::uint64_t Count();
    static bool PowerLost();

    // Called by the file layer at the start of each counted operation.
    static Outcome Next();
};

}
