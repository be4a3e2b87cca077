#include "edit/StyleReformat.h"

#include <gtest/gtest.h>

TEST(StyleReformat, Placeholder) { SUCCEED(); }
