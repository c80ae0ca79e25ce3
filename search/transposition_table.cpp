#include "search/transposition_table.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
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

// Memory comes straight from the system as zero pages: a page takes room
// only once written.
size_t PageSize() {
  static const size_t page = size_t(sysconf(_SC_PAGESIZE));
  return page;
}

size_t PageRounded(size_t bytes) {
  return (bytes + PageSize() - 1) / PageSize() * PageSize();
}

void* MapPages(size_t bytes) {
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

// A clear zeroes a table up to this size and keeps its pages, so that the
// next search neither grows it again nor faults its pages in; a larger one
// goes back to the system.
constexpr size_t KeepOnClear = size_t(32) << 20;

}  // namespace

// Linear probing with every run kept sorted by mixed key, largest first (so
// the whole slot array is sorted and the empty mark 0 ends every scan): a
// lookup scans from the home slot while the residents are larger, with no
// wrap-around, since runs spill into a few extra slots at the end instead,
// the last of which always stays empty. The slots grow with the entries, up
// to what the capacity needs at a load of 18/25, in place: one mapping is
// reserved for the largest layout and every layout ends where it does, so a
// growth only adds slots below the start.
//
// Eviction needs only the smallest key. Once the table is full, a 4-ary
// min-heap holds exactly the keys held that are at most `limit`. An evicted
// key leaves it and a new key up to the limit takes its place, so it never
// grows; once eviction has emptied it, one scan of the slots refills it with
// the smallest keys held. Its room, an eighth of the capacity, makes the
// scans cheap per eviction.
struct TranspositionTable::Impl {
  struct Slot {
    uint64_t hash;  // Mix(key); Empty marks an empty slot
    TTElem elem;
  };
  static_assert(sizeof(Slot) == 16);
  static constexpr uint64_t Empty = 0;

  // An empty table points at this one empty slot, so a lookup needs no test.
  static inline Slot sentinel{Empty, {}};

  // The reservation, mapped at the first store: layouts end at `anchor`,
  // with some room after it for runs that overflow. Slots from `lowest` to
  // `highest` may have been written since.
  Slot* region = nullptr;
  size_t regionSlots = 0;
  size_t anchor = 0;
  size_t lowest = 0;
  size_t highest = 0;

  Slot* slots = &sentinel;
  size_t homeCount = 0;  // home slots; the overflow slots follow them
  size_t slotCount = 0;  // slots of the layout, 0 while slots is the sentinel
  size_t used = 0;       // occupied slots
  size_t growAt = 0;     // MaxUsed(slotCount)

  // Key 0 mixes to the empty mark, so it lives outside the slots.
  bool hasZero = false;
  TTElem zeroElem{};

  // Every key held is at least this, so a smaller one is known to be absent.
  uint64_t floorKey = 0;

  uint64_t* heap = nullptr;  // mapped when the table is first full
  size_t heapSize = 0;
  size_t heapCap = 0;
  uint64_t limit = 0;
  bool heapActive = false;

  size_t peakBytes = 0;  // the most held at once since the last release

  ~Impl() { Release(); }

  static Slot* MapSlots(size_t count) {
    if (count > SIZE_MAX / sizeof(Slot)) return nullptr;
    return static_cast<Slot*>(MapPages(count * sizeof(Slot)));
  }

  // Pages of slots written and of the heap: what the table holds.
  size_t HeldBytes() const {
    size_t bytes = heap ? PageRounded(heapCap * sizeof(uint64_t)) : 0;
    if (highest > lowest) {
      const size_t page = PageSize(), first = lowest * sizeof(Slot) / page;
      bytes += ((highest * sizeof(Slot) - 1) / page - first + 1) * page;
    }
    return bytes;
  }

  void NotePeak(size_t extra = 0) { peakBytes = std::max(peakBytes, HeldBytes() + extra); }

  void Release() {
    if (region) munmap(region, regionSlots * sizeof(Slot));
    if (heap) munmap(heap, heapCap * sizeof(uint64_t));
    region = nullptr;
    regionSlots = anchor = lowest = highest = 0;
    heap = nullptr;
    heapCap = 0;
    DropEntries();
    slots = &sentinel;
    homeCount = slotCount = growAt = 0;
    peakBytes = 0;
  }

  // No entries, the slots and the heap's room kept.
  void DropEntries() {
    used = heapSize = 0;
    hasZero = heapActive = false;
    limit = floorKey = 0;
  }

  void Clear() {
    if (HeldBytes() > KeepOnClear) {
      Release();
      return;
    }
    if (slotCount) std::memset(static_cast<void*>(slots), 0, slotCount * sizeof(Slot));
    DropEntries();
    peakBytes = HeldBytes();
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
    if (key < floorKey) return nullptr;
    const uint64_t h = Mix(key);
    if (h == Empty) return hasZero ? &zeroElem : nullptr;
    Slot& s = slots[SlotOf(h)];
    return s.hash == h ? &s.elem : nullptr;
  }

  static size_t MaxUsed(size_t slots) { return slots / 25 * 18 + slots % 25 * 18 / 25; }

  // The fewest slots that hold n entries within the load limit.
  static size_t SlotsFor(uint64_t n) {
    if (n > (uint64_t(1) << 58)) return SIZE_MAX;
    return size_t(n / 18 * 25 + (n % 18 * 25 + 17) / 18);
  }

  // Extra slots past the homes, the empty last one included.
  static size_t OverflowFor(size_t total) { return 1 + (total / 64 < 64 ? total / 64 : 64); }

  size_t Base() const { return slotCount ? size_t(slots - region) : anchor; }

  [[gnu::cold]] bool Reserve(uint64_t capacity) {
    const size_t most = SlotsFor(capacity);
    const size_t after = 64 + most / 64;
    if (most > SIZE_MAX / sizeof(Slot) - after) return false;
    region = MapSlots(most + after);
    if (!region) return false;
    regionSlots = most + after;
    anchor = lowest = highest = most;
    return true;
  }

  // Room for `before` more slots at the start of the reservation and
  // `after` at its end: a larger mapping takes a copy of what was written.
  // Only for runs far longer than random keys make.
  [[gnu::cold]] bool Enlarge(size_t before, size_t after) {
    if (before > SIZE_MAX / sizeof(Slot) - regionSlots - after) return false;
    const size_t wider = regionSlots + before + after;
    Slot* fresh = MapSlots(wider);
    if (!fresh) return false;
    NotePeak(PageRounded((highest - lowest) * sizeof(Slot)));
    std::memcpy(static_cast<void*>(fresh + before + lowest), region + lowest,
                (highest - lowest) * sizeof(Slot));
    if (slotCount) slots = fresh + before + (slots - region);
    munmap(region, regionSlots * sizeof(Slot));
    region = fresh;
    regionSlots = wider;
    anchor += before;
    lowest += before;
    highest += before;
    return true;
  }

  // Lays the entries out for the given homes in `total` slots (at least as
  // many overflow slots as now), ending where the layout ends now. A home
  // moves up by at most the number of homes added, and so does a slot, as
  // each run stays packed behind its first home; the start moves down by at
  // least that, so every entry moves down or stays, and one pass in order
  // moves them.
  bool Respread(size_t homes, size_t total) {
    const size_t shift = total - slotCount;
    if (shift > Base() && !Enlarge(shift - Base(), 0)) return false;
    Slot* const old = region + Base();
    Slot* const fresh = old - shift;
    size_t next = 0;
    for (size_t i = 0; i < slotCount; ++i) {
      if (old[i].hash == Empty) continue;
      const Slot s = old[i];
      const size_t at = std::max(HomeIn(s.hash, homes), next);
      if (at != i + shift) {
        old[i].hash = Empty;
        fresh[at] = s;
      }
      next = at + 1;
    }
    slots = fresh;
    slotCount = total;
    homeCount = homes;
    growAt = MaxUsed(total);
    lowest = std::min(lowest, Base());
    NotePeak();
    // The last run may have reached the last slot, which must stay empty.
    if (slots[total - 1].hash != Empty && !Widen()) {
      // No memory for more: that entry goes, and the heap is built anew.
      slots[total - 1].hash = Empty;
      --used;
      if (heapActive) heapSize = limit = floorKey = 0;
    }
    return true;
  }

  // Doubles the overflow, past the end of the layout.
  [[gnu::cold]] bool Widen() {
    const size_t wider = slotCount + (slotCount - homeCount), end = Base() + wider;
    if (end > regionSlots && !Enlarge(0, end - regionSlots)) return false;
    slotCount = wider;
    growAt = MaxUsed(wider);
    highest = std::max(highest, end);
    NotePeak();
    return true;
  }

  // Grows geometrically, never past what the capacity can use.
  [[gnu::cold]] bool Grow(uint64_t capacity) {
    if (!region && !Reserve(capacity)) return false;
    size_t target = slotCount < 16 ? 16 : slotCount + slotCount / 2;
    size_t needed = SlotsFor(used + 1);
    size_t bound = SlotsFor(capacity);
    if (target > bound && bound >= needed) target = bound;
    if (target < needed) target = needed;
    const size_t homes = target - OverflowFor(target);
    return Respread(homes, homes + std::max(OverflowFor(target), slotCount - homeCount));
  }

  // Places a mixed key known to be absent, in order: the larger residents of
  // its run move up one slot.
  bool Place(const Slot& slot) {
    for (;;) {
      const size_t i = SlotOf(slot.hash);
      size_t j = i;
      while (slots[j].hash != Empty) ++j;
      if (j + 1 < slotCount) [[likely]] {
        std::memmove(static_cast<void*>(slots + i + 1), slots + i, (j - i) * sizeof(Slot));
        slots[i] = slot;
        return true;
      }
      // The run would take the last slot.
      if (!Widen()) return false;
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
    if (used >= growAt && !Grow(capacity)) {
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

  // ---- the heap of the smallest keys ----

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

  void Heapify() {
    for (size_t i = heapSize / 4 + 1; i-- > 0;)
      if (i < heapSize) SiftDown(i);
  }

  void SetFloor() { floorKey = heapSize ? heap[0] : limit; }

  // Keeps the `keep` smallest keys of the heap's array, unordered, and
  // returns the largest of them: no key up to it was dropped.
  uint64_t Trim(size_t keep) {
    std::nth_element(heap, heap + keep - 1, heap + heapSize);
    heapSize = keep;
    return heap[keep - 1];
  }

  // Refills the empty heap with the smallest keys held, in one scan of the
  // slots. False when no memory can be had for it.
  [[gnu::cold]] bool Refill() {
    if (!heap) {
      const size_t room = size_t(Count() / 8 + 16);
      heap = static_cast<uint64_t*>(MapPages(room * sizeof(uint64_t)));
      if (!heap) return false;
      heapCap = room;
      NotePeak();
    }
    heapActive = true;
    heapSize = 0;
    uint64_t cut = UINT64_MAX;
    auto take = [&](uint64_t key) {
      if (key > cut) return;
      if (heapSize == heapCap) {
        cut = Trim(heapCap / 2);
        if (key > cut) return;
      }
      heap[heapSize++] = key;
    };
    if (hasZero) take(0);
    for (size_t i = 0; i < slotCount; ++i)
      if (slots[i].hash != Empty) take(Unmix(slots[i].hash));
    limit = cut;
    Heapify();
    SetFloor();
    return true;
  }

  // A key not held yet: insert it, then, over capacity, evict the smallest
  // key held, which may be the new one.
  void StoreNew(uint64_t key, const TTElem& elem, uint64_t capacity) {
    if (Count() < capacity) {
      // Once full, the table falls short only when memory failed an
      // insertion; the smallest keys are then looked up anew when needed.
      if (Insert(key, elem, capacity) && heapActive) heapSize = limit = floorKey = 0;
      return;
    }
    if (heapSize == 0 && !Refill()) return;
    if (heapSize == 0 || key < heap[0]) return;  // the new key would be evicted at once
    Erase(heap[0]);
    if (Insert(key, elem, capacity) && key <= limit) {
      heap[0] = key;
    } else {
      heap[0] = heap[--heapSize];
    }
    if (heapSize) SiftDown(0);
    SetFloor();
  }
};

TranspositionTable::TranspositionTable() : capacity_(DefaultCapacity), nbHits(0), impl_(new Impl) {}

TranspositionTable::~TranspositionTable() {
  delete impl_;
}

void TranspositionTable::store(const Position* position, int32_t ply, int32_t depth,
                               int32_t score) {
  if (!position) return;
  const uint64_t key = position->state.key;
  // Values are kept from the side to move at even plies.
  const TTElem elem = TTElem{depth, (ply & 1) ? NegatedScore(score) : score};
  if (TTElem* existing = impl_->Lookup(key)) {
    if (existing->depth < depth) *existing = elem;
    return;
  }
  impl_->StoreNew(key, elem, capacity_);
}

bool TranspositionTable::probe(uint64_t key, int32_t ply, int32_t depth, int32_t& score) {
  const TTElem* e = impl_->Lookup(key);
  if (!e || e->depth < depth) return false;
  ++nbHits;
  score = (ply & 1) ? NegatedScore(e->score) : e->score;
  return true;
}

void TranspositionTable::clear() {
  impl_->Clear();
  nbHits = 0;
}

void TranspositionTable::SetSizeMegabytes(int64_t megabytes) {
  // Sizes below 1 MB would leave no room at all; take the smallest size.
  if (megabytes < 1) megabytes = 1;
  SetCapacity(uint64_t(megabytes) * 1048576 / 24);
}

void TranspositionTable::SetCapacity(uint64_t entries) {
  impl_->Release();
  nbHits = 0;
  capacity_ = entries ? entries : 1;
}

uint64_t TranspositionTable::Size() const {
  return impl_->Count();
}

uint64_t TranspositionTable::FillPerMille() const {
  return Size() * 1000 / capacity_;
}

const TTElem* TranspositionTable::Find(uint64_t key) const {
  return impl_->Lookup(key);
}

std::vector<std::pair<uint64_t, TTElem>> TranspositionTable::Entries() const {
  std::vector<std::pair<uint64_t, TTElem>> entries;
  for (size_t i = 0; i < impl_->slotCount; ++i)
    if (impl_->slots[i].hash != Impl::Empty)
      entries.emplace_back(Unmix(impl_->slots[i].hash), impl_->slots[i].elem);
  if (impl_->hasZero) entries.emplace_back(0, impl_->zeroElem);
  return entries;
}

uint64_t TranspositionTable::MemoryBytes() const {
  return sizeof(Impl) + impl_->HeldBytes();
}

uint64_t TranspositionTable::PeakMemoryBytes() const {
  return sizeof(Impl) + impl_->peakBytes;
}

void display_engine_hashtable_usage() {
  WriteLine("info hashfull " + std::to_string(TTable.FillPerMille()));
  WriteLine("info tbhits " + std::to_string(TTable.nbHits));
}
