#pragma once

// Discrete Gauss transforms: for W weight sets q, N sources x and M targets y
// in d dimensions, G_w(y_j) = Σ_i q_w,i · exp(−‖y_j − x_i‖² / h²), to within
// epsilon times the total weight. Methods: the direct sum, the direct sum over
// a kd-tree of the sources, the improved fast Gauss transform (k-center
// clusters, truncated Taylor expansions about the centres) and the same with a
// kd-tree over the centres; an automatic choice estimates each one's cost.
// On a line (d = 1) the automatic method first tries the paths of
// FigtreeLine.h (a grid of nodes the sources' weights are spread onto, or
// the plain sum where that is cheaper), which draw nothing at random.
//
// Plain functions over row-major single-precision arrays (point i at
// i·d … i·d+d−1, weight set w at q[w·N], results at g[w·M]). Each answers 0 on
// success, or −1 after one log line naming itself and the first bad argument.
// The random draws (the chooser's shuffle and probes, the clustering) come
// from the generator the caller passes; `figtree` seeds one from the clock
// when given none. Not re-entrant for one generator.

#include <random>
#include <vector>

using FigtreeRandom = std::mt19937;

enum FigtreeEvalMethod {
  FIGTREE_EVAL_DIRECT = 0,
  FIGTREE_EVAL_IFGT = 1,
  FIGTREE_EVAL_DIRECT_TREE = 2,
  FIGTREE_EVAL_IFGT_TREE = 3,
  FIGTREE_EVAL_AUTO = 4,
};
enum FigtreeParamMethod { FIGTREE_PARAM_UNIFORM = 0, FIGTREE_PARAM_NON_UNIFORM = 1 };
enum FigtreeTruncMethod { FIGTREE_TRUNC_MAX = 0, FIGTREE_TRUNC_POINT = 1, FIGTREE_TRUNC_CLUSTER = 2 };

// Truncation numbers never exceed this.
constexpr int FIGTREE_MAX_TRUNCATION = 101;

// A clustering made by the automatic choice for the IFGT evaluation to reuse.
struct FigtreeClusterData {
  int pMax = 0;
  int pMaxTotal = 0;
  int K = 0;
  std::vector<int> clusterIndex;
  std::vector<float> clusterCenters;
  std::vector<float> clusterRadii;
  std::vector<int> numPoints;
  float r = 0;
  float rx = 0;
  bool filled() const { return !clusterCenters.empty(); }
};

int figtree(int d, int N, int M, int W, const float* x, float h, const float* q, const float* y,
            float epsilon, float* g, int evalMethod = FIGTREE_EVAL_AUTO,
            int ifgtParamMethod = FIGTREE_PARAM_NON_UNIFORM, int ifgtTruncMethod = FIGTREE_TRUNC_CLUSTER,
            int verbose = 0, FigtreeRandom* random = nullptr);

int figtreeEvaluateDirect(int d, int N, int M, const float* x, float h, const float* q, const float* y,
                          float* g);
int figtreeEvaluateDirectTreeUnordered(int d, int N, int M, const float* x, float h, const float* q,
                                       const float* y, float epsilon, float* g);

int figtreeCalcMinMax(int d, int n, const float* x, float* mins, float* maxs, int update);
int figtreeCalcMaxRange(int d, const float* mins, const float* maxs, float* maxRange);

// Outputs may be null.
int figtreeChooseParametersNonUniform(int d, int N, const float* x, float h, float epsilon, int kLimit,
                                      float maxRange, int* K, int* pMax, float* r, float* errorBound,
                                      FigtreeRandom& random);
int figtreeChooseParametersUniform(int d, float h, float epsilon, float maxRange, int kLimit, int* K,
                                   int* pMax, float* r, float* errorBound);
int figtreeChooseTruncationNumber(int d, float h, float epsilon, float rx, float maxRange, int* pMax,
                                  float* errorBound);
int figtreeKCenterClustering(int d, int N, const float* x, int kMax, int* K, float* rx, int* clusterIndex,
                             float* clusterCenters, int* numPoints, float* clusterRadii,
                             FigtreeRandom& random);

int figtreeEvaluateIfgt(int d, int N, int M, int W, const float* x, float h, const float* q, const float* y,
                        int pMax, int K, const int* clusterIndex, const float* clusterCenter,
                        const float* clusterRadii, float r, float epsilon, float* g);
int figtreeEvaluateIfgtTree(int d, int N, int M, int W, const float* x, float h, const float* q,
                            const float* y, int pMax, int K, const int* clusterIndex,
                            const float* clusterCenter, const float* clusterRadii, float r, float epsilon,
                            float* g);
int figtreeEvaluateIfgtAdaptivePoint(int d, int N, int M, int W, const float* x, float h, const float* q,
                                     const float* y, int pMax, int K, const int* clusterIndex,
                                     const float* clusterCenter, const float* clusterRadii, float r,
                                     float epsilon, float* g);
int figtreeEvaluateIfgtTreeAdaptivePoint(int d, int N, int M, int W, const float* x, float h, const float* q,
                                         const float* y, int pMax, int K, const int* clusterIndex,
                                         const float* clusterCenter, const float* clusterRadii, float r,
                                         float epsilon, float* g);
int figtreeEvaluateIfgtAdaptiveCluster(int d, int N, int M, int W, const float* x, float h, const float* q,
                                       const float* y, int pMax, int K, const int* clusterIndex,
                                       const float* clusterCenter, const float* clusterRadii, float r,
                                       float epsilon, const int* clusterTruncations, float* g);
int figtreeEvaluateIfgtTreeAdaptiveCluster(int d, int N, int M, int W, const float* x, float h,
                                           const float* q, const float* y, int pMax, int K,
                                           const int* clusterIndex, const float* clusterCenter,
                                           const float* clusterRadii, float r, float epsilon,
                                           const int* clusterTruncations, float* g);

// `costs` receives direct, IFGT, direct tree, IFGT tree (−1 where not
// estimated); outputs may be null.
int figtreeChooseMethodByCost(int d, int N, int M, int W, const float* x, float h, const float* y,
                              float epsilon, int ifgtParamMethod, int verbose, int* method, float* costs,
                              FigtreeClusterData* clusterData, FigtreeRandom& random);
int figtreeClusterTruncationNumbers(int d, int N, const float* x, float h, const float* q, int pMax, int K,
                                    const int* clusterIndex, const int* numPoints, float epsilon, float r,
                                    const float* clusterCenters, const float* clusterRadii, int* out);

// C(n, k) as the transform counts terms, in single precision.
float figtreeNchoosek(int n, int k);
// The C(d + p − 1, d) monomials of v of total degree below p, in graded order,
// and their constants 2^|α| / α!.
void figtreeComputeMonomials(int d, const float* v, int p, float* out);
void figtreeComputeConstants(int d, int p, float* out);
