#include "search/shared_table.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <thread>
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

// Every page is written here, so that its first touch (a fault, a large
// page put together) costs no search anything. A large table is shared
// between threads, at most one per processor.
void SharedTable::Zero(int32_t threads) {
  for (Entry& e : fallback_.entries) e.check = e.data = 0;
  generation_.store(1, Relaxed);
  if (buckets_ == &fallback_) return;
  char* const bytes = reinterpret_cast<char*>(buckets_);
  const size_t total = bucketCount_ * sizeof(Bucket);
  constexpr size_t LargePage = size_t(2) << 20, PerThread = size_t(32) << 20;
  const size_t processors = std::max(1u, std::thread::hardware_concurrency());
  const size_t parts =
      std::clamp<size_t>(total / PerThread, 1, std::min<size_t>(std::max(threads, 1), processors));
  const size_t slice = (total / parts + LargePage - 1) / LargePage * LargePage;
  const auto zero = [=](size_t part) {
    const size_t from = part * slice;
    if (from < total) std::memset(bytes + from, 0, std::min(slice, total - from));
  };
  std::vector<std::thread> helpers;
  for (size_t part = 1; part < parts; ++part) {
    try {
      helpers.emplace_back(zero, part);
    } catch (const std::exception&) {
      zero(part);  // no thread or no memory to be had: this one does it
    }
  }
  zero(0);
  for (std::thread& helper : helpers) helper.join();
}

void SharedTable::SetSizeMegabytes(int64_t megabytes, int32_t threads) {
  // Within what the byte count can hold; the mapping shrinks to what the
  // system grants anyway.
  megabytes = std::clamp<int64_t>(megabytes, 1, int64_t(1) << 30);
  const uint64_t buckets = uint64_t(megabytes) * 1048576 / sizeof(Bucket);
  // The same size keeps its pages; a size granted short is asked again.
  if (buckets_ == &fallback_ || bucketCount_ != buckets) Map(buckets);
  Zero(threads);
}

void SharedTable::Release() {
  Unmap();
  buckets_ = &fallback_;
  bucketCount_ = 1;
  Zero(1);
}

void SharedTable::clear(int32_t threads) {
  Zero(threads);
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
