#include "search/shared_table.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

size_t PageSize() {
  static const size_t page = size_t(sysconf(_SC_PAGESIZE));
  return page;
}

}  // namespace

SharedTable::SharedTable() {
  SetSizeMegabytes(1);
}

SharedTable::~SharedTable() {
  Unmap();
}

// Zero pages from the system: a page takes room only once written.
void SharedTable::Map(uint64_t buckets) {
  Unmap();
  for (; buckets >= 1; buckets /= 2) {
    void* p = mmap(nullptr, buckets * sizeof(Bucket), PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) continue;  // fewer buckets rather than none
    // Large pages spare the probes most of their address translation misses.
    madvise(p, buckets * sizeof(Bucket), MADV_HUGEPAGE);
    buckets_ = static_cast<Bucket*>(p);
    bucketCount_ = buckets;
    return;
  }
  buckets_ = &fallback_;
  bucketCount_ = 1;
}

void SharedTable::Unmap() {
  if (buckets_ && buckets_ != &fallback_) munmap(buckets_, bucketCount_ * sizeof(Bucket));
  buckets_ = nullptr;
  bucketCount_ = 0;
}

void SharedTable::SetSizeMegabytes(int64_t megabytes) {
  // Within what the byte count can hold; the mapping shrinks to what the
  // system grants anyway.
  megabytes = std::clamp<int64_t>(megabytes, 1, int64_t(1) << 30);
  Map(uint64_t(megabytes) * 1048576 / sizeof(Bucket));
  generation_.store(1, Relaxed);
  for (Entry& e : fallback_.entries) e.check = e.data = 0;
}

void SharedTable::clear() {
  // Handing the pages back zeroes them and frees their memory at once.
  if (buckets_ != &fallback_) madvise(buckets_, bucketCount_ * sizeof(Bucket), MADV_DONTNEED);
  for (Entry& e : fallback_.entries) e.check = e.data = 0;
  generation_.store(1, Relaxed);
}

void SharedTable::NewSearch() {
  generation_.store(uint8_t(generation_.load(Relaxed) % Generations + 1), Relaxed);
}

uint64_t SharedTable::FillPerMille() const {
  const uint64_t sampled = std::min<uint64_t>(bucketCount_, 250);
  const uint8_t generation = generation_.load(Relaxed);
  uint64_t current = 0;
  for (uint64_t b = 0; b < sampled; ++b)
    for (const Entry& e : buckets_[b].entries) {
      const uint64_t data = e.data.load(Relaxed);
      current += data != 0 && GenerationOf(data) == generation;
    }
  return current * 1000 / (sampled * BucketEntries);
}

uint64_t SharedTable::MemoryBytes() const {
  uint64_t held = 0;
  if (buckets_ != &fallback_) {
    const size_t page = PageSize(), bytes = bucketCount_ * sizeof(Bucket);
    std::vector<unsigned char> resident((bytes + page - 1) / page);
    if (mincore(buckets_, bytes, resident.data()) == 0)
      for (unsigned char r : resident) held += (r & 1) ? page : 0;
  }
  return sizeof(*this) + held;
}
