// Event and executable throughput against a plain callback loop. Pairs that
// belong together share a prefix so they sit side by side in one run:
//   PostDispatch/Engine/N  vs PostDispatch/StdFunction/N   (N listeners)
//   Run200/Engine          vs Run200/StdFunction           (200 executables)
// PostDispatch/Engine posts one message (pool, handle, registry element) and
// runs the executor's registry, which delivers it to N listeners and frees
// it; the reference calls N std::function callbacks with the same payload.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

#include "CAppExecutor.h"
#include "CEventListener.h"
#include "CExecutableRegistry.h"
#include "CHandleGenerator.h"
#include "CMessage.h"
#include "EventIds.h"
#include "TestApp.h"

namespace {

constexpr u32 kEvent = 0x0BE0C4A1;

u64 g_sink = 0;

bool CountingCallback(CEvent* event, CEventListener*) {
  g_sink += static_cast<const CMessage*>(event)->GetParam(0)->value;
  return false;
}

// A started test application with n listeners of kEvent.
struct App {
  explicit App(int listeners) {
    app = std::make_unique<CTestApp>();
    if (app->Init() != 0) return;
    app->HandleEvent(EventId_AppStart, 0, 0);
    for (int i = 0; i < listeners; ++i) {
      ls.push_back(std::make_unique<CEventListener>());
      ls.back()->Init(CHandleGenerator::GetInstance()->NextHandle(), nullptr, &CountingCallback);
      ls.back()->Listen(kEvent);
    }
  }
  ~App() {
    ls.clear();
    app.reset();
  }
  std::unique_ptr<CTestApp> app;
  std::vector<std::unique_ptr<CEventListener>> ls;
};

void PostDispatchEngine(benchmark::State& state) {
  App a(static_cast<int>(state.range(0)));
  CExecutableRegistry* reg = a.app->m_pExecutor->GetRegistry();
  u32 i = 0;
  for (auto _ : state) {
    CEvent::Post(new CMessage(nullptr, kEvent, 0, 2, ParamType_uint32, 0, ++i, ParamType_uint32, 0, 0));
    CExecutable::Update(reg);
  }
  benchmark::DoNotOptimize(g_sink);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(PostDispatchEngine)->Name("PostDispatch/Engine")->Arg(1)->Arg(10)->Arg(100);

struct PlainMessage {
  u32 id;
  u32 p1, p2;
};

void PostDispatchStdFunction(benchmark::State& state) {
  std::vector<std::function<bool(const PlainMessage&)>> callbacks;
  for (int64_t k = 0; k < state.range(0); ++k) {
    callbacks.emplace_back([](const PlainMessage& m) {
      g_sink += m.p1;
      return false;
    });
  }
  u32 i = 0;
  for (auto _ : state) {
    PlainMessage m{kEvent, ++i, 0};
    benchmark::DoNotOptimize(&m);
    for (auto& cb : callbacks) cb(m);
  }
  benchmark::DoNotOptimize(g_sink);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(PostDispatchStdFunction)->Name("PostDispatch/StdFunction")->Arg(1)->Arg(10)->Arg(100);

class CountingExecutable : public CExecutable {
 public:
  void Execute() override { ++g_sink; }
};

constexpr int kExecutables = 200;

void Run200Engine(benchmark::State& state) {
  App a(0);  // Update reads the executor's frame time
  CExecutableRegistry reg;
  std::vector<std::unique_ptr<CountingExecutable>> exes;
  std::vector<std::unique_ptr<CRegistryElement>> els;
  for (int k = 0; k < kExecutables; ++k) {
    exes.push_back(std::make_unique<CountingExecutable>());
    els.emplace_back(reg.CreateElement(static_cast<u32>(k + 1), exes.back().get(), ClassId_CExecutable, kPriorityDefault));
    reg.Register(els.back().get());
  }
  for (auto _ : state) reg.Run();
  benchmark::DoNotOptimize(g_sink);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kExecutables);
  els.clear();
}
BENCHMARK(Run200Engine)->Name("Run200/Engine");

void Run200StdFunction(benchmark::State& state) {
  std::vector<std::function<void()>> calls;
  for (int k = 0; k < kExecutables; ++k) calls.emplace_back([] { ++g_sink; });
  for (auto _ : state) {
    for (auto& c : calls) c();
  }
  benchmark::DoNotOptimize(g_sink);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kExecutables);
}
BENCHMARK(Run200StdFunction)->Name("Run200/StdFunction");

}  // namespace
