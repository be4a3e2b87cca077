// The index dialogs: the index entry dialog (35) on its INDEXENTRYREC with the topic dialog
// (36) inside it, and the index review dialog (37) on its SHOWINDEXREC with the capitalise
// dialog (70) and the entry dialog it opens (text/IndexEntry.h, text/IndexReview.h).
//
//   InstallIndexDialogs(shell);   // at start-up, while the shell table is filled
//
// The procedures move the user's choices between the items and the records and call the
// operations of text/ for everything else.
#pragma once

#include <cstdint>

struct ShellServices;

// Items of the index entry dialog (35).
inline constexpr int kEntryItemAddNow = 3;
inline constexpr int kEntryItemTopic = 4;
inline constexpr int kEntryItemTarget = 5;
inline constexpr int kEntryItemPageRef = 8;
inline constexpr int kEntryItemXref = 9;
inline constexpr int kEntryItemRotate = 12;
inline constexpr int kEntryItemLevel1 = 13;   // 13, 15, 17 the levels; 14, 16, 18 the sorts
inline constexpr int kEntryItemSort3 = 18;
inline constexpr int kEntryItemStyle = 19;
inline constexpr int kEntryItemParaCount = 20;
inline constexpr int kEntryItemKindLabel = 21;
inline constexpr int kEntryItemCurrentPage = 22;
inline constexpr int kEntryItemStyleChange = 23;
inline constexpr int kEntryItemStyleUse = 24;
inline constexpr int kEntryItemParas = 25;
inline constexpr int kEntryItemNoPage = 26;
inline constexpr int kEntryItemParas2 = 27;
inline constexpr int kEntryItemStyleLabel = 28;
inline constexpr int kEntryItemBold = 29;
inline constexpr int kEntryItemItalic = 30;
inline constexpr int kEntryItemUnderline = 31;
inline constexpr int kEntryItemXrefKind = 32;

// Items of the topic dialog (36).
inline constexpr int kTopicItemAdd = 3;
inline constexpr int kTopicItemImport = 4;
inline constexpr int kTopicItemLevel1 = 6;    // 6, 8, 10 the levels; 7, 9, 11 the sorts
inline constexpr int kTopicItemSort3 = 11;
inline constexpr int kTopicItemNextSection = 12;
inline constexpr int kTopicItemSections = 14;
inline constexpr int kTopicItemList = 18;
inline constexpr int kTopicItemSectionName = 19;

// Items of the index review dialog (37) and the capitalise dialog (70).
inline constexpr int kReviewItemSections = 5;
inline constexpr int kReviewItemNextSection = 6;
inline constexpr int kReviewItemList = 11;
inline constexpr int kReviewItemAdd = 12;
inline constexpr int kReviewItemEdit = 13;
inline constexpr int kReviewItemRemove = 14;
inline constexpr int kReviewItemApply = 15;
inline constexpr int kReviewItemCapitalise = 16;
inline constexpr int kCapitaliseItemSelected = 3;
inline constexpr int kCapitaliseItemAllLevel1 = 4;
inline constexpr int kCapitaliseItemAllLevels = 5;

// Dialog 35 on an INDEXENTRYREC, dialog 37 on a SHOWINDEXREC: 1 for OK, 2 for Cancel (also
// for a null record or a dialog that cannot be shown).
std::int16_t RunIndexEntryDialog(void* record);
std::int16_t RunIndexReviewDialog(void* record);

// Installs the procedures of dialogs 35, 36, 37 and 70 and the shell's entries for the two
// dialogs.
void InstallIndexDialogs(ShellServices& shell);
