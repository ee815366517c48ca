#pragma once
// The segment object for a segment type, or none for types without a reader (their data is passed
// over by its length).
#include <memory>

class TSegment;
class TJBIG2StreamDecoder;

std::unique_ptr<TSegment> MakeJBIG2Segment(int segmentType, TJBIG2StreamDecoder& decoder);
