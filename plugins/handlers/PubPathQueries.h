// Where the current publication and its book live.
//
//   pubpath?    the publication's file path; an untitled one its window title (7215 without
//               a publication)
//   booklist?   slot 0 the book's numbering choice (0 none, 1 next page, 2 next odd page,
//               3 next even page); with a book list slot 1 its count and from slot 2 the
//               entries' paths, string 10003 for the publication itself (7215 without one)
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/plugmgr/PlugInterfaces.h"

lc::ErrCode QueryPubPath(CMDCONTEXT* c);
lc::ErrCode QueryBookList(CMDCONTEXT* c);
