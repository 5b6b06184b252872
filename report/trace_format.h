// The trace file format's header under its old name, for the record writer until it includes tracefile/trace_format.h.
#include "tracefile/trace_format.h"
