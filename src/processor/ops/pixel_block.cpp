#include "processor/ops/pixel_block.h"
