// The number ranges that assign a question to its category. Apart from the pools'
// loaders, so that the tools that build and read banks link no screens.
#include "storage/pools.h"

namespace pools {

CategoryRange CategoryRanges[kCategories + 1];

namespace {

constexpr CategoryRange kRanges[kCategories + 1] = {
    {0, 0},       {1, 500},     {501, 1001},  {1002, 1502}, {1503, 2003},
    {2004, 2504}, {2505, 3005}, {3006, 3506}, {7000, 7500},
};

}  // namespace

void InitCategoryRanges() {
  for (int c = 0; c <= kCategories; ++c) CategoryRanges[c] = kRanges[c];
}

int CategoryOf(int16_t number) {
  for (int c = 1; c <= kCategories; ++c) {
    if (number >= CategoryRanges[c].first && number <= CategoryRanges[c].last) return c;
  }
  return 0;
}

}  // namespace pools
