#include "search/transposition_table.h"

#include <cstdlib>
#include <string>
#include <utility>

#include "core/output.h"

TranspositionTable TTable;
bool useTrans = true;

namespace {

constexpr uint64_t DefaultCapacity = 43690;  // 1 MB of nominal 24-byte entries

// A bijective mixer with Mix(0) == 0: slots file the mixed key, so an empty
// slot can be marked by 0 and the home slot is spread evenly even for keys
// that are not random. The key itself is recovered with Unmix.
constexpr uint64_t MixMul1 = 0xff51afd7ed558ccdull;
constexpr uint64_t MixMul2 = 0xc4ceb9fe1a85ec53ull;

constexpr uint64_t InverseOf(uint64_t odd) {
  uint64_t x = odd;  // correct to 3 bits; each step doubles that
  for (int i = 0; i < 5; ++i) x *= 2 - odd * x;
  return x;
}

inline uint64_t Mix(uint64_t k) {
  k ^= k >> 33;
  k *= MixMul1;
  k ^= k >> 33;
  k *= MixMul2;
  k ^= k >> 33;
  return k;
}

inline uint64_t Unmix(uint64_t h) {
  h ^= h >> 33;
  h *= InverseOf(MixMul2);
  h ^= h >> 33;
  h *= InverseOf(MixMul1);
  h ^= h >> 33;
  return h;
}

static_assert(InverseOf(MixMul1) * MixMul1 == 1 && InverseOf(MixMul2) * MixMul2 == 1);

inline int32_t Negated(int32_t v) {
  return int32_t(0u - uint32_t(v));
}

}  // namespace

// Robin Hood open addressing over the mixed keys, plus, once the table has
// reached its capacity, a 4-ary min-heap of the keys for eviction. Before
// that nothing can be evicted, so the heap is not kept. Every key held is at
// least the heap's top, so a key below it is known to be absent.
struct TranspositionTable::Impl {
  struct Slot {
    uint64_t hash;  // Mix(key); 0 marks an empty slot
    TTElem elem;
  };
  static_assert(sizeof(Slot) == 24);

  Slot* slots = nullptr;
  size_t slotCount = 0;
  size_t used = 0;  // occupied slots

  // Key 0 mixes to the empty mark, so it lives outside the slots.
  bool hasZero = false;
  TTElem zeroElem{};

  uint64_t* heap = nullptr;  // valid while heapActive: every key held
  size_t heapSize = 0;
  size_t heapAlloc = 0;
  bool heapActive = false;

  ~Impl() { Release(); }

  void Release() {
    std::free(slots);
    std::free(heap);
    slots = nullptr;
    heap = nullptr;
    slotCount = used = heapSize = heapAlloc = 0;
    hasZero = heapActive = false;
  }

  uint64_t Count() const { return used + hasZero; }

  size_t Home(uint64_t h) const { return size_t((unsigned __int128)h * slotCount >> 64); }
  size_t Distance(uint64_t h, size_t i) const {
    size_t home = Home(h);
    return i >= home ? i - home : i + slotCount - home;
  }
  size_t Next(size_t i) const { return i + 1 == slotCount ? 0 : i + 1; }

  // Robin Hood order ends a search as soon as a resident sits closer to its
  // home than the key would.
  Slot* FindSlot(uint64_t h) {
    if (slotCount == 0) return nullptr;
    size_t i = Home(h);
    for (size_t dist = 0;; ++dist) {
      Slot& s = slots[i];
      if (s.hash == h) return &s;
      if (s.hash == 0 || Distance(s.hash, i) < dist) return nullptr;
      i = Next(i);
    }
  }

  TTElem* Lookup(uint64_t key) {
    if (key == 0) return hasZero ? &zeroElem : nullptr;
    if (heapActive && heapSize != 0 && key < heap[0]) return nullptr;
    Slot* s = FindSlot(Mix(key));
    return s ? &s->elem : nullptr;
  }

  static size_t MaxUsed(size_t slots) { return slots / 5 * 4 + slots % 5 * 4 / 5; }

  // Enough slots to hold n entries within the load limit.
  static size_t SlotsFor(uint64_t n) {
    if (n > (uint64_t(1) << 60)) return SIZE_MAX;
    return size_t(n + n / 4 + 2);
  }

  // Places a mixed key known to be absent; a free slot must exist. A key
  // that has travelled further than a resident takes its slot.
  void Place(Slot carried) {
    size_t i = Home(carried.hash);
    for (size_t dist = 0;; ++dist) {
      Slot& s = slots[i];
      if (s.hash == 0) {
        s = carried;
        return;
      }
      size_t d = Distance(s.hash, i);
      if (d < dist) {
        std::swap(s, carried);
        dist = d;
      }
      i = Next(i);
    }
  }

  // Grows geometrically, never past what the capacity can use.
  bool Grow(uint64_t capacity) {
    size_t target = slotCount < 16 ? 16 : slotCount + slotCount / 2;
    size_t needed = SlotsFor(used + 1);
    size_t bound = SlotsFor(capacity);
    if (target > bound && bound >= needed) target = bound;
    if (target < needed) target = needed;
    if (target > SIZE_MAX / sizeof(Slot)) return false;
    Slot* fresh = static_cast<Slot*>(std::calloc(target, sizeof(Slot)));
    if (!fresh) return false;
    Slot* old = slots;
    size_t oldCount = slotCount;
    slots = fresh;
    slotCount = target;
    for (size_t i = 0; i < oldCount; ++i)
      if (old[i].hash != 0) Place(old[i]);
    std::free(old);
    return true;
  }

  // False when no memory could be found for the entry.
  bool Insert(uint64_t key, const TTElem& elem, uint64_t capacity) {
    if (key == 0) {
      hasZero = true;
      zeroElem = elem;
      return true;
    }
    if (used + 1 > MaxUsed(slotCount) && !Grow(capacity)) {
      // Out of memory: run fuller, but always keep one slot free.
      if (used + 2 > slotCount) return false;
    }
    Place(Slot{Mix(key), elem});
    ++used;
    return true;
  }

  void Erase(uint64_t key) {
    if (key == 0) {
      hasZero = false;
      return;
    }
    Slot* s = FindSlot(Mix(key));
    if (!s) return;
    // Backward shift: pull the rest of the run one step towards home.
    size_t i = size_t(s - slots), j = Next(i);
    while (slots[j].hash != 0 && Distance(slots[j].hash, j) != 0) {
      slots[i] = slots[j];
      i = j;
      j = Next(j);
    }
    slots[i].hash = 0;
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
      if (slots[i].hash != 0) heap[heapSize++] = Unmix(slots[i].hash);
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
  const TTElem elem = (ply & 1) ? TTElem{depth, Negated(score), Negated(beta), Negated(alpha)}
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
  score = (ply & 1) ? Negated(e->score) : e->score;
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
