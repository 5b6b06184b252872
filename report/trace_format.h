// Kept for code not yet moved to the header of the trace file format.
#include "tracefile/trace_format.h"
