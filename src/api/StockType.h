#pragma once

// The exchange kind lives with the exchange model, so the engine and the exchanges name the
// same type; the program reaches it through this header.
#include "stock/StockEnums.h"
