/*
 * Builds a movie from a resource: Load fetches the bytes through the archive reader found in the
 * registry, and Parse creates the elements, records anchors and the chapter set, and drops bad
 * parent indices. After that, each nested movie loads its child under one shared LoadContext. At
 * run time, Update advances the clock, starts a queued chapter, and loops or stops at the end of
 * the playing span. Evaluate then runs every element with parents first and cycles cut, and Draw
 * walks the elements in index order.
 */
#include "Movie.h"

#include <cstring>
#include <new>

#include "CApp.h"
#include "CArrayInputStream.h"
#include "CBigFileReader.h"
#include "CInputStream.h"
#include "CRegistry.h"
#include "CRegistryElement.h"
#include "MovieElements.h"

namespace {

// Gives null unless the registry holds an element under Handle_BigFileReader whose object has
// ClassId_CBigFileReader; the class check comes before the static_cast.
CBigFileReader* FindArchiveReader() {
  CRegistry* registry = CApp::GetRegistry();
  CRegistryElement* element = nullptr;
  if (registry == nullptr || !registry->Query(0, Handle_BigFileReader, &element) || element == nullptr) return nullptr;
  CClass* object = element->GetObject();
  if (object == nullptr || object->GetClassId() != ClassId_CBigFileReader) return nullptr;
  return static_cast<CBigFileReader*>(object);
}

}  // namespace

Movie::Movie()
    : m_x(0),
      m_y(0),
      m_loop(1),
      m_length(0),
      m_time(0),
      m_previousTime(0),
      m_anchorCount(0),
      m_queuedChapter(-1),
      m_Chapter(-1),
      m_chapterFinished(0),
      m_enabled(1),
      m_pChapterSet(nullptr),
      m_designWidth(0),
      m_designHeight(0),
      m_visited{},
      m_onChain{} {}

Movie::~Movie() {
  Clear();
  m_elements.Free();
}

void Movie::Clear() {
  for (u32 i = 0; i < m_elements.GetCount(); ++i) delete m_elements.GetData()[i];
  m_elements.Free();
  m_anchors.Fill(nullptr);
  m_anchorCount = 0;
  m_pChapterSet = nullptr;
}

// The top resource id sits in ids[0] at depth 0 with the full budget, so a nested movie that names
// it again can be refused.
bool Movie::Load(u32 resourceId) {
  LoadContext context;
  std::memset(&context, 0, sizeof(context));
  context.ids[0] = resourceId;
  context.depth = 0;
  context.budget = kMaxNestedMovies;
  return LoadNested(resourceId, &context);
}

bool Movie::LoadNested(u32 resourceId, LoadContext* context) {
  Clear();
  m_length = 0;
  m_designWidth = 0;
  m_designHeight = 0;
  CBigFileReader* reader = FindArchiveReader();
  ASSERT_TEXT(reader != nullptr, "reader");
  if (reader == nullptr) return false;
  // The reader's window lasts only until its next Load (nested movies load
  // afterwards), so the bytes are taken into memory first.
  CInputStream window;
  if (!reader->Load(resourceId, &window)) return false;
  const u32 size = window.Available();
  // An empty resource still allocates one byte, so null here means only that allocation failed.
  u8* data = new (std::nothrow) u8[size == 0 ? 1 : size];
  if (data == nullptr) return false;
  window.Read(data, size);
  // A short read or a parse failure both fail the load; the buffer is freed either way.
  const bool ok = !window.GetFail() && Parse(data, size);
  delete[] data;
  if (!ok) return false;
  // Children load only once every element of this movie exists, and every sub-movie shares the
  // same context, so the budget is spent across siblings.
  for (u32 i = 0; i < m_elements.GetCount(); ++i) {
    movieElement* e = m_elements.GetData()[i];
    if (e != nullptr && e->GetType() == MovieElement_SubMovie) static_cast<movieSubMovie*>(e)->LoadChild(context);
  }
  return true;
}

bool Movie::LoadFromMemory(const u8* data, u32 size) {
  Clear();
  m_length = 0;
  m_designWidth = 0;
  m_designHeight = 0;
  if (!Parse(data, size)) return false;
  // No resource id is known here, so ids stay zero and only depth and budget limit nesting.
  LoadContext context;
  std::memset(&context, 0, sizeof(context));
  context.budget = kMaxNestedMovies;
  for (u32 i = 0; i < m_elements.GetCount(); ++i) {
    movieElement* e = m_elements.GetData()[i];
    if (e != nullptr && e->GetType() == MovieElement_SubMovie) static_cast<movieSubMovie*>(e)->LoadChild(&context);
  }
  return true;
}

bool Movie::Parse(const u8* data, u32 size) {
  CArrayInputStream s;
  if (data == nullptr || !s.Open(data, size)) return false;
  const i16 designWidth = s.ReadInt16();
  const i16 designHeight = s.ReadInt16();
  const u32 length = s.ReadUInt32();
  const u32 count = s.ReadUInt16();
  // The elements read the design size and length while they load.
  m_designWidth = designWidth;
  m_designHeight = designHeight;
  m_length = length;
  // A count above kMaxElements is refused before anything is allocated; a count of 0 gives an
  // empty but successful movie.
  bool ok = !s.GetFail() && count <= kMaxElements && m_elements.Resize(count);
  for (u32 i = 0; ok && i < count; ++i) {
    const u8 type = s.ReadUInt8();
    if (s.GetFail()) {
      ok = false;
      break;
    }
    movieElement* e = CreateMovieElement(type);
    // The slot stays null, because Resize value-initialises the pointers.
    if (e == nullptr) {
      // Types without an element have no payload; a known type that cannot
      // be allocated fails the load.
      ok = type != MovieElement_Sprite && type != MovieElement_TiledSprite && type != MovieElement_SubMovie &&
           type != MovieElement_KeyTrack && type != MovieElement_ChapterSet && type != MovieElement_Anchor &&
           type != MovieElement_Rect;
      continue;
    }
    // The element is stored before its Load, so Clear deletes it if that Load fails.
    m_elements.Set(i, e);
    e->SetIndex(static_cast<u8>(i));
    if (type == MovieElement_Anchor) {
      // A seventeenth anchor fails the whole movie rather than being dropped.
      if (m_anchorCount >= kMaxAnchors) {
        ok = false;
        break;
      }
      m_anchors.Set(m_anchorCount++, static_cast<movieAnchor*>(e));
    } else if (type == MovieElement_ChapterSet) {
      // A second chapter set replaces the pointer; the first stays in the element list and is
      // deleted with it.
      ASSERT_TEXT(m_pChapterSet == nullptr, "m_pChapterSet == NULL");
      m_pChapterSet = static_cast<movieChapterSet*>(e);
    }
    if (!e->Load(this, &s)) ok = false;
  }
  if (!ok) {
    Clear();
    m_length = 0;
    m_designWidth = 0;
    m_designHeight = 0;
    return false;
  }
  // A parent index that names no element (or the element itself) means no
  // parent.
  for (u32 i = 0; i < count; ++i) {
    movieElement* e = m_elements.GetData()[i];
    if (e == nullptr) continue;
    const u8 p = e->GetParentIndex();
    if (p == MovieNoParent) continue;
    // With count 4, parent 7 becomes none, as does parent 2 when slot 2 is empty.
    if (p >= count || p == i || m_elements.GetData()[p] == nullptr) e->SetParentIndex(MovieNoParent);
  }
  return true;
}

void Movie::Prepare() {
  for (u32 i = 0; i < m_elements.GetCount(); ++i) {
    movieElement* e = m_elements.GetData()[i];
    if (e != nullptr) e->Prepare();
  }
}

void Movie::GetPlayingSpan(u32* start, u32* span) const {
  *start = 0;
  *span = m_length;
  // Without a chapter set, or with chapter -1, the span is the whole movie: start 0, span
  // m_length.
  if (m_Chapter >= 0 && m_pChapterSet != nullptr) {
    *start = m_pChapterSet->GetChapterStart(m_Chapter);
    *span = m_pChapterSet->GetChapterLength(m_Chapter);
  }
}

void Movie::Update(u32 dt) {
  if (m_pChapterSet == nullptr) return;
  m_chapterFinished = 0;
  m_previousTime = m_time;
  // The sum is made in 64 bits and held at UINT32_MAX instead of wrapping.
  const u64 advanced = static_cast<u64>(m_time) + dt;
  m_time = advanced > UINT32_MAX ? UINT32_MAX : static_cast<u32>(advanced);
  // Queued chapter 2 starting at 3000, with time 2990 and dt 16: time 3006 makes chapter 2
  // current.
  if (m_queuedChapter >= 0 && m_time >= m_pChapterSet->GetChapterStart(m_queuedChapter)) {
    m_Chapter = m_queuedChapter;
    m_queuedChapter = -1;
  }
  u32 start = 0;
  u32 span = 0;
  GetPlayingSpan(&start, &span);
  const u64 end = static_cast<u64>(start) + span;
  // With start 1000, span 500 and time 1520: looping gives time 1020 and previous time 1000;
  // otherwise time 1500. The span is taken off once, and the finished flag is set in both cases.
  if (m_time > end) {
    if (m_loop != 0) {
      m_previousTime = start;
      m_time -= span;
    } else {
      m_time = static_cast<u32>(end);
    }
    m_chapterFinished = 1;
  }
  Evaluate();
}

void Movie::Evaluate() {
  const u32 count = m_elements.GetCount();
  std::memset(m_visited, 0, sizeof(m_visited));
  std::memset(m_onChain, 0, sizeof(m_onChain));
  // The mark arrays hold kMaxElements entries, which bounds the loop.
  for (u32 i = 0; i < count && i < kMaxElements; ++i) {
    if (m_visited[i] == 0) EvaluateElement(i);
  }
}

void Movie::EvaluateElement(u32 i) {
  movieElement* e = m_elements.GetData()[i];
  if (e == nullptr) {
    m_visited[i] = 1;
    return;
  }
  const u32 p = e->GetParentIndex();
  // Elements 0 and 1 naming each other: Evaluate(0) marks 0 on the chain and evaluates 1, whose
  // parent 0 is on the chain, so 1 runs first and then 0.
  if (p < m_elements.GetCount() && p < kMaxElements && m_visited[p] == 0 && m_onChain[p] == 0) {
    // Parents first; an element met again on its own chain of parents (a
    // cycle) is not followed further.
    m_onChain[i] = 1;
    EvaluateElement(p);
    m_onChain[i] = 0;
  }
  // The visited check after the recursion keeps each element to one Evaluate per pass.
  if (m_visited[i] != 0) return;
  m_visited[i] = 1;
  e->Evaluate(m_previousTime, m_time);
}

void Movie::Draw() {
  for (u32 i = 0; i < m_elements.GetCount(); ++i) {
    movieElement* e = m_elements.GetData()[i];
    if (e != nullptr) e->Draw();
  }
}

void Movie::Seek(u32 t) {
  u32 start = 0;
  u32 span = 0;
  GetPlayingSpan(&start, &span);
  const u64 end = static_cast<u64>(start) + span;
  // With the span 1000 to 1500, t = 2000 gives 1500; a t below the start is kept as given.
  m_time = m_previousTime = t < end ? t : static_cast<u32>(end);
  m_chapterFinished = 0;
  Evaluate();
}

void Movie::SetEnabled(bool enabled) {
  const u8 flag = enabled ? 1 : 0;
  // Setting the same value again does not evaluate.
  if (flag == m_enabled) return;
  m_enabled = flag;
  Evaluate();
}

void Movie::PlayChapter(i32 chapter, bool toEnd) {
  if (m_pChapterSet == nullptr) return;
  // A chapter number beyond the 8-bit field plays the whole movie.
  const i8 c = chapter >= -1 && chapter <= 127 ? static_cast<i8>(chapter) : -1;
  // With toEnd, the clock starts at the chapter's start but the span is the whole movie, since
  // m_Chapter is -1.
  m_Chapter = toEnd ? -1 : c;
  m_time = m_previousTime = c >= 0 ? m_pChapterSet->GetChapterStart(c) : 0;
  m_chapterFinished = 0;
  Evaluate();
}

void Movie::QueueChapter(i8 chapter) {
  if (m_pChapterSet == nullptr) return;
  // The assertion aside, the chapter is stored even while one plays.
  ASSERT_TEXT(m_Chapter == -1, "m_Chapter == -1");
  m_queuedChapter = chapter;
}

// Nothing is evaluated here; elements keep their last state until the next Update or Evaluate.
void Movie::Reset() {
  m_Chapter = -1;
  m_queuedChapter = -1;
  m_chapterFinished = 0;
  m_time = 0;
  m_previousTime = 0;
}

bool Movie::GetAnchorRect(u32 i, CRect* out) const {
  // Only the first m_anchorCount slots hold anchors.
  if (i >= m_anchorCount || out == nullptr) return false;
  movieAnchor* a = m_anchors.Get(i);
  if (a == nullptr) return false;
  return a->GetScreenRect(out);
}

bool Movie::IsAnchorVisible(u32 i) const {
  if (i >= m_anchorCount) return false;
  movieAnchor* a = m_anchors.Get(i);
  return a != nullptr && a->IsVisible();
}

void Movie::SetAnchorCallback(i32 i, MovieAnchorCallback callback, void* context) {
  if (i < 0 || static_cast<u32>(i) >= m_anchorCount) return;
  movieAnchor* a = m_anchors.Get(static_cast<u32>(i));
  if (a != nullptr) a->SetCallback(callback, context);
}

// Linear search over the recorded anchors, at most kMaxAnchors.
i32 Movie::GetAnchorIndex(const movieAnchor* anchor) const {
  if (anchor == nullptr) return -1;
  for (u32 i = 0; i < m_anchorCount; ++i) {
    if (m_anchors.Get(i) == anchor) return static_cast<i32>(i);
  }
  return -1;
}

// An index at or past the count asserts and gives null through movieVector::Get.
movieElement* Movie::GetElement(u32 i) const { return m_elements.Get(i); }
