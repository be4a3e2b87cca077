// Bringing a publication's text up to date after its styles were defined: which styles
// changed, what each changed from and to, and the stories re-styled to match. The text model
// reaches these through EditServices (RegisterEditServices puts them there).
//
//   bool changed = false;
//   err = AnyStyleChanged(styles, &changed);     // removed styles get their replacement keys
//   if (changed) err = ReformatAfterStyleChange(&ctx, styles, scratch, 0);
//
// A triple is the kStyleTripleSize bytes of a style body (TabSpec, ParaSpec, TypeSpec), as a
// style record holds it from byte kStyleTripleAt and a backup record from its byte 0.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

#include <cstdint>

struct PUBCONTEXT;
class ListTransfer;

// Whether a style that existed before the definition has a first backup, or a style was
// removed; every removed style gets the key of its nearest surviving ancestor (-1: none) as
// its replacement. *changed false on a failure.
[[nodiscard]] lc::ErrCode AnyStyleChanged(HSTORELIST styles, bool* changed);

// The change of style `key`: *newTriple its present triple (for a removed style with the
// replacement key as its ParaSpec's style key), *oldTriple the triple of its first backup
// (*changed true) or the present one (*changed false); *removed whether it was removed. Key -1:
// both flags false, the triples left alone.
[[nodiscard]] lc::ErrCode GetStyleChange(HSTORELIST styles, HSTORELIST scratch, std::int32_t key,
                                         std::uint8_t* oldTriple, std::uint8_t* newTriple,
                                         bool* removed, bool* changed);

// Every story of the publication: the paragraphs of a changed style re-styled from the old to
// the new triple (the marker characters 21-23 removed first when the language or the marker
// setting changes) and marked for recomposition; the paragraphs of a removed, unchanged style
// take its replacement key; an open story whose end format names a removed style takes it
// there too. The open publication files are flushed first (storyEditor) or the layout
// selection's story closed. Answers the first failure; the stories after it are still done.
[[nodiscard]] lc::ErrCode ReformatAfterStyleChange(PUBCONTEXT* ctx, HSTORELIST styles,
                                                   HSTORELIST scratch, std::int16_t storyEditor);

// The inks of colour `color` of `sourceColors` (the transfer's source list) mapped into the
// target before a copied style's colour is: only for a spot colour (kind 2, bits 8-9 of its
// flags) that is not a tint.
[[nodiscard]] lc::ErrCode MapColourInks(ListTransfer* transfer, HSTORELIST sourceColors,
                                        std::int16_t color);

// The four entries above set in the registered EditServices (the neutral table when none is).
[[nodiscard]] lc::ErrCode RegisterEditServices();
