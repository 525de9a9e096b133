#include "unlock/input_watch.h"

// The one include against the layers: the input watch lies below the saver window.
#include "saver/saver_window.h"
