// Decides where new table sets pay for themselves within a run of items.
#pragma once

#include <cstddef>
#include <vector>

#include "pack/code_set.h"
#include "pack/lz_item.h"

namespace pack {

class BlockSplitter {
 public:
  // Cuts items into short segments and merges neighbours while one set of
  // tables for both is estimated cheaper than two. Returns the end index of
  // each resulting block, the last being count; valid until the next call.
  const std::vector<size_t>& split(const LzItem* items, size_t count);

 private:
  struct Group {
    size_t end;  // one past the group's last item
    SymbolCounts counts;
    double cost;  // estimated bits: entropy of its symbols plus its table set
  };

  // Buffers kept between calls: a block's groups take megabytes.
  std::vector<Group> groups_;
  std::vector<size_t> next_;  // next live group; merged groups leave the chain
  std::vector<double> gain_;  // bits saved by merging a group with the next live one
  std::vector<uint8_t> low_codes_;
  std::vector<size_t> ends_;
};

}  // namespace pack
