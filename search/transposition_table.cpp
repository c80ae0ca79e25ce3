#include "search/transposition_table.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/output.h"

TranspositionTable TTable;
bool useTrans = true;

namespace {

constexpr uint64_t DefaultCapacity = 43690;  // 1 MB of nominal 24-byte entries

// A bijective mixer: slots file the mixed key, ordered by it, so the home
// slot is spread evenly even for keys that are not random. The key itself
// is recovered with Unmix. Mix(0) == 0, which marks an empty slot.
constexpr uint64_t MixMul = 0x9e3779b97f4a7c15ull;

constexpr uint64_t InverseOf(uint64_t odd) {
  uint64_t x = odd;  // correct to 3 bits; each step doubles that
  for (int i = 0; i < 5; ++i) x *= 2 - odd * x;
  return x;
}

inline uint64_t Mix(uint64_t k) {
  return (k ^ (k >> 32)) * MixMul;
}

inline uint64_t Unmix(uint64_t h) {
  h *= InverseOf(MixMul);
  return h ^ (h >> 32);
}

static_assert(InverseOf(MixMul) * MixMul == 1);

}  // namespace

// Linear probing with every run kept sorted by mixed key, largest first (so
// the whole slot array is sorted and the empty mark 0 ends every scan): a
// lookup scans from the home slot while the residents are larger, with no
// wrap-around, since runs spill into a few extra slots at the
// end instead, the last of which always stays empty. Once the table has
// reached its capacity, a 4-ary min-heap of the keys serves eviction. Before
// that nothing can be evicted, so the heap is not kept. Every key held is at
// least the heap's top, so a key below it is known to be absent.
struct TranspositionTable::Impl {
  struct Slot {
    uint64_t hash;  // Mix(key); Empty marks an empty slot
    TTElem elem;
  };
  static_assert(sizeof(Slot) == 24);
  static constexpr uint64_t Empty = 0;

  // An empty table points at this one empty slot, so a lookup needs no test.
  static inline Slot sentinel{Empty, {}};

  Slot* slots = &sentinel;
  size_t homeCount = 0;  // home slots; the overflow slots follow them
  size_t slotCount = 0;  // allocated slots, 0 while slots is the sentinel
  size_t used = 0;       // occupied slots

  // Key 0 mixes to the empty mark, so it lives outside the slots.
  bool hasZero = false;
  TTElem zeroElem{};

  uint64_t* heap = nullptr;  // valid while heapActive: every key held
  size_t heapSize = 0;
  size_t heapAlloc = 0;
  bool heapActive = false;

  ~Impl() { Release(); }

  void Release() {
    if (slotCount) std::free(slots);
    std::free(heap);
    slots = &sentinel;
    heap = nullptr;
    homeCount = slotCount = used = heapSize = heapAlloc = 0;
    hasZero = heapActive = false;
  }

  uint64_t Count() const { return used + hasZero; }

  // Falls as h grows, which keeps the slot array sorted.
  size_t Home(uint64_t h) const { return HomeIn(h, homeCount); }
  static size_t HomeIn(uint64_t h, size_t homes) {
    return size_t((unsigned __int128)~h * homes >> 64);
  }

  // The slot holding h, or the one it would take: the first of its run from
  // its home that is not larger.
  size_t SlotOf(uint64_t h) const {
    size_t i = Home(h);
    while (slots[i].hash > h) ++i;
    return i;
  }

  TTElem* Lookup(uint64_t key) {
    if (heapActive && heapSize != 0 && key < heap[0]) return nullptr;
    const uint64_t h = Mix(key);
    if (h == Empty) return hasZero ? &zeroElem : nullptr;
    Slot& s = slots[SlotOf(h)];
    return s.hash == h ? &s.elem : nullptr;
  }

  static size_t MaxUsed(size_t slots) { return slots / 5 * 4 + slots % 5 * 4 / 5; }

  // Enough slots to hold n entries within the load limit.
  static size_t SlotsFor(uint64_t n) {
    if (n > (uint64_t(1) << 60)) return SIZE_MAX;
    return size_t(n + n / 4 + 2);
  }

  // Extra slots past the homes, the empty last one included.
  static size_t OverflowFor(size_t total) { return 1 + (total / 64 < 64 ? total / 64 : 64); }

  // Copies every entry, in order, into fresh slots laid out for the given
  // homes; false if a run would take the last slot.
  bool SpreadInto(Slot* fresh, size_t total, size_t homes) const {
    size_t next = 0;
    for (size_t i = 0; i < slotCount; ++i) {
      if (slots[i].hash == Empty) continue;
      const size_t at = std::max(HomeIn(slots[i].hash, homes), next);
      if (at + 1 >= total) return false;
      fresh[at] = slots[i];
      next = at + 1;
    }
    return true;
  }

  // Moves every entry into a fresh array of homes plus overflow slots; the
  // overflow doubles for as long as the last run needs more.
  bool Rebuild(size_t homes, size_t overflow) {
    for (;; overflow *= 2) {
      constexpr size_t most = SIZE_MAX / sizeof(Slot);
      if (overflow > most || homes > most - overflow) return false;
      const size_t total = homes + overflow;
      Slot* fresh = static_cast<Slot*>(std::calloc(total, sizeof(Slot)));
      if (!fresh) return false;
      if (!SpreadInto(fresh, total, homes)) {
        std::free(fresh);
        continue;
      }
      if (slotCount) std::free(slots);
      slots = fresh;
      slotCount = total;
      homeCount = homes;
      return true;
    }
  }

  // Grows geometrically, never past what the capacity can use.
  bool Grow(uint64_t capacity) {
    size_t target = slotCount < 16 ? 16 : slotCount + slotCount / 2;
    size_t needed = SlotsFor(used + 1);
    size_t bound = SlotsFor(capacity);
    if (target > bound && bound >= needed) target = bound;
    if (target < needed) target = needed;
    const size_t overflow = OverflowFor(target);
    return Rebuild(target - overflow, overflow);
  }

  // Places a mixed key known to be absent, in order: the larger residents of
  // its run move up one slot.
  bool Place(const Slot& slot) {
    for (;;) {
      const size_t i = SlotOf(slot.hash);
      size_t j = i;
      while (slots[j].hash != Empty) ++j;
      if (j + 1 < slotCount) {
        std::memmove(static_cast<void*>(slots + i + 1), slots + i, (j - i) * sizeof(Slot));
        slots[i] = slot;
        return true;
      }
      // The run would take the last slot: widen the overflow.
      if (!Rebuild(homeCount, 2 * (slotCount - homeCount))) return false;
    }
  }

  // False when no memory could be found for the entry.
  bool Insert(uint64_t key, const TTElem& elem, uint64_t capacity) {
    const uint64_t h = Mix(key);
    if (h == Empty) {
      hasZero = true;
      zeroElem = elem;
      return true;
    }
    if (used + 1 > MaxUsed(slotCount) && !Grow(capacity)) {
      // Out of memory: run fuller while a slot is free.
      if (slotCount == 0) return false;
    }
    if (!Place(Slot{h, elem})) return false;
    ++used;
    return true;
  }

  void Erase(uint64_t key) {
    const uint64_t h = Mix(key);
    if (h == Empty) {
      hasZero = false;
      return;
    }
    const size_t i = SlotOf(h);
    if (slots[i].hash != h) return;
    // Pull the rest of the run one step back while that keeps each at or
    // after its home; later residents have homes no earlier.
    size_t j = i + 1;
    while (slots[j].hash != Empty && Home(slots[j].hash) < j) {
      slots[j - 1] = slots[j];
      ++j;
    }
    slots[j - 1].hash = Empty;
    --used;
  }

  // ---- 4-ary min-heap of keys ----

  void SiftDown(size_t i) {
    const uint64_t key = heap[i];
    for (;;) {
      size_t first = 4 * i + 1;
      if (first >= heapSize) break;
      size_t last = first + 4 < heapSize ? first + 4 : heapSize;
      size_t best = first;
      for (size_t c = first + 1; c < last; ++c)
        if (heap[c] < heap[best]) best = c;
      if (heap[best] >= key) break;
      heap[i] = heap[best];
      i = best;
    }
    heap[i] = key;
  }

  void SiftUp(size_t i) {
    const uint64_t key = heap[i];
    while (i > 0) {
      size_t parent = (i - 1) / 4;
      if (heap[parent] <= key) break;
      heap[i] = heap[parent];
      i = parent;
    }
    heap[i] = key;
  }

  bool ReserveHeap(size_t n) {
    if (n <= heapAlloc) return true;
    if (n > SIZE_MAX / sizeof(uint64_t)) return false;
    auto* fresh = static_cast<uint64_t*>(std::realloc(heap, n * sizeof(uint64_t)));
    if (!fresh) return false;
    heap = fresh;
    heapAlloc = n;
    return true;
  }

  // Collects every key held; from now on the heap follows each change.
  bool ActivateHeap() {
    size_t n = size_t(Count());
    if (!ReserveHeap(n == 0 ? 1 : n)) return false;
    heapSize = 0;
    if (hasZero) heap[heapSize++] = 0;
    for (size_t i = 0; i < slotCount; ++i)
      if (slots[i].hash != Empty) heap[heapSize++] = Unmix(slots[i].hash);
    for (size_t i = heapSize / 4 + 1; i-- > 0;)
      if (i < heapSize) SiftDown(i);
    heapActive = true;
    return true;
  }

  // A key not held yet: insert it, then, over capacity, evict the smallest
  // key held, which may be the new one.
  void StoreNew(uint64_t key, const TTElem& elem, uint64_t capacity) {
    if (Count() < capacity) {
      if (heapActive && heapSize == heapAlloc && !ReserveHeap(heapAlloc + heapAlloc / 2 + 1))
        return;
      if (!Insert(key, elem, capacity)) return;
      if (heapActive) {
        heap[heapSize] = key;
        SiftUp(heapSize++);
      }
      return;
    }
    if (!heapActive && !ActivateHeap()) return;
    if (heapSize == 0 || key < heap[0]) return;  // the new key would be evicted at once
    const uint64_t evicted = heap[0];
    Erase(evicted);
    if (!Insert(key, elem, capacity)) {
      // Cannot happen: a slot was just freed. Keep the heap equal to the keys.
      heap[0] = heap[--heapSize];
      if (heapSize) SiftDown(0);
      return;
    }
    heap[0] = key;
    SiftDown(0);
  }
};

TranspositionTable::TranspositionTable() : capacity(DefaultCapacity), nbHits(0), impl_(new Impl) {}

TranspositionTable::~TranspositionTable() {
  delete impl_;
}

void TranspositionTable::store(const Position* position, int32_t ply, int32_t depth, int32_t score,
                               int32_t alpha, int32_t beta) {
  if (!position) return;
  const uint64_t key = position->state.key;
  // Values are kept from the side to move at even plies.
  const TTElem elem =
      (ply & 1) ? TTElem{depth, NegatedScore(score), NegatedScore(beta), NegatedScore(alpha)}
                : TTElem{depth, score, alpha, beta};
  if (TTElem* existing = impl_->Lookup(key)) {
    if (existing->depth < depth) *existing = elem;
    return;
  }
  impl_->StoreNew(key, elem, capacity);
}

bool TranspositionTable::probe(uint64_t key, int32_t ply, int32_t depth, int32_t& score) {
  const TTElem* e = impl_->Lookup(key);
  if (!e || e->depth < depth) return false;
  ++nbHits;
  score = (ply & 1) ? NegatedScore(e->score) : e->score;
  return true;
}

void TranspositionTable::clear() {
  impl_->Release();
  nbHits = 0;
}

void TranspositionTable::SetSizeMegabytes(int64_t megabytes) {
  clear();
  // Sizes below 1 MB would leave no room at all; take the smallest size.
  if (megabytes < 1) megabytes = 1;
  capacity = uint64_t(megabytes) * 1048576 / 24;
  if (capacity == 0) capacity = 1;
}

uint64_t TranspositionTable::Size() const {
  return impl_->Count();
}

uint64_t TranspositionTable::FillPerMille() const {
  return Size() * 1000 / (capacity ? capacity : 1);
}

const TTElem* TranspositionTable::Find(uint64_t key) const {
  return impl_->Lookup(key);
}

uint64_t TranspositionTable::MemoryBytes() const {
  return sizeof(Impl) + impl_->slotCount * sizeof(Impl::Slot) + impl_->heapAlloc * sizeof(uint64_t);
}

void display_engine_hashtable_usage() {
  WriteLine("info hashfull " + std::to_string(TTable.FillPerMille()));
  WriteLine("info tbhits " + std::to_string(TTable.nbHits));
}
