#pragma once
// The encoders' loops are SSE code (ours, libdeflate's, libjpeg-turbo's
// SSE2 paths). Qt's raster painting can return with the upper halves of the
// AVX registers still in use, and until something clears them every SSE
// instruction on that thread waits on those halves: a 4K PNG encoded right
// after the capture's overlay had painted took a fifth longer than the same
// encode a moment later. An encoder clears them before its first row.
namespace qorv::convert {

void clearUpperVectorState();

} // namespace qorv::convert
