// The riser layout of a distribution tree against the program an engineer
// would reach for to lay out a tree diagram: Graphviz's dot, top to bottom,
// with orthogonal edges, on the same tree (box sizes in points, as dot
// takes them in inches).
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "oneline/riser_layout.h"

#ifdef QS_HAVE_GRAPHVIZ
#include <graphviz/gvc.h>
#endif

namespace {

using qs::elec::riser::Equipment;

// The same kind of tree the layout tests check: a few sources, deep chains
// and wide fan-outs, varied sizes.
std::vector<Equipment> generatedTree(int n, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<Equipment> out;
  for (int i = 0; i < n; ++i) {
    Equipment e;
    e.width = 40.0 + static_cast<double>(random() % 80);
    e.height = 30.0 + static_cast<double>(random() % 90);
    if (i >= 3) {
      const int span = random() % 3 == 0 ? i : std::min(i, 6);
      e.parent = i - 1 - static_cast<int>(random() % static_cast<unsigned>(span));
    }
    out.push_back(e);
  }
  return out;
}

void BM_RiserLayout(benchmark::State& state) {
  const std::vector<Equipment> tree = generatedTree(static_cast<int>(state.range(0)), 42);
  for (auto _ : state) {
    benchmark::DoNotOptimize(qs::elec::riser::layOut(tree, {20.0, 60.0}));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RiserLayout)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

#ifdef QS_HAVE_GRAPHVIZ
void BM_GraphvizDotOrtho(benchmark::State& state) {
  const std::vector<Equipment> tree = generatedTree(static_cast<int>(state.range(0)), 42);
  GVC_t* gvc = gvContext();
  for (auto _ : state) {
    Agraph_t* g = agopen(const_cast<char*>("riser"), Agdirected, nullptr);
    agsafeset(g, const_cast<char*>("rankdir"), const_cast<char*>("TB"), const_cast<char*>(""));
    agsafeset(g, const_cast<char*>("splines"), const_cast<char*>("ortho"), const_cast<char*>(""));
    agsafeset(g, const_cast<char*>("nodesep"), const_cast<char*>("0.28"), const_cast<char*>(""));
    agsafeset(g, const_cast<char*>("ranksep"), const_cast<char*>("0.83"), const_cast<char*>(""));
    std::vector<Agnode_t*> nodes;
    for (size_t i = 0; i < tree.size(); ++i) {
      Agnode_t* n = agnode(g, const_cast<char*>(("n" + std::to_string(i)).c_str()), 1);
      agsafeset(n, const_cast<char*>("shape"), const_cast<char*>("box"), const_cast<char*>(""));
      agsafeset(n, const_cast<char*>("fixedsize"), const_cast<char*>("true"), const_cast<char*>(""));
      agsafeset(n, const_cast<char*>("width"), const_cast<char*>(std::to_string(tree[i].width / 72.0).c_str()),
                const_cast<char*>(""));
      agsafeset(n, const_cast<char*>("height"), const_cast<char*>(std::to_string(tree[i].height / 72.0).c_str()),
                const_cast<char*>(""));
      nodes.push_back(n);
    }
    for (size_t i = 0; i < tree.size(); ++i) {
      if (tree[i].parent >= 0) agedge(g, nodes[static_cast<size_t>(tree[i].parent)], nodes[i], nullptr, 1);
    }
    gvLayout(gvc, g, "dot");
    gvFreeLayout(gvc, g);
    agclose(g);
  }
  gvFreeContext(gvc);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GraphvizDotOrtho)->Arg(200)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
