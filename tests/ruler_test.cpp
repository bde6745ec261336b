#include "ruler.h"
#include <gtest/gtest.h>
TEST(Ruler, Placeholder) {}
