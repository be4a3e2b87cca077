// The filter manager: the registry of import and export filters, of the data handlers the
// program registers for kinds of data, and of the file types they serve; transfer records
// that carry one import or export; and the runs that hand a text filter's tokens to the
// program or take the program's tokens into a file. Its own filters read and write plain text
// (PlainText.h) and tagged text (TaggedText.h). Every operation answers a 16-bit code, 0 for
// success.
//
//   HFILTERMGR fm = 0;
//   FmOpen(kFmVersion, 0, 1, settingsPath, &InfoProc, &fm);              // 72
//   FmRegisterDataHandler(fm, kKindText, kFmImport, 1974683, &TextDH);   // 68
//   FmFinishRegistration(fm);                                            // 75
//   HTRANSFER t = 0;
//   FmBeginTransfer(fm, kFmImport, &t);                                  // 83
//   FmImportFile(fm, t, path, context, 0);   // 87: calls TextDH, which runs FmRunTextImport
//   FmEndTransfer(t);                                                    // 91
//   FmClose(fm);                                                         // 73
//
// One filter manager is open at a time; its handles, transfers and selections are 32-bit ids.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/filtermgr/PlainText.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lc::filtermgr {

using HFILTERMGR = std::uint32_t;
using HTRANSFER = std::uint32_t;
using HSELECTION = std::uint32_t;

inline constexpr std::uint32_t kFmVersion = 0x02020004;
inline constexpr std::uint32_t kFmImport = 1;
inline constexpr std::uint32_t kFmExport = 2;

// No filter could be chosen for the file (both codes mean that).
inline constexpr lc::ErrCode kErrNoFilter = 29764;
inline constexpr lc::ErrCode kErrNoFilterChosen = 28962;
// The source file is empty; it cannot be read (missing, a folder, unreadable); no data
// handler is registered for its kind; the filter id names no filter; a second open.
inline constexpr lc::ErrCode kErrSourceEmpty = 28963;
inline constexpr lc::ErrCode kErrSourceUnreadable = 28964;
inline constexpr lc::ErrCode kErrNoDataHandler = 28965;
inline constexpr lc::ErrCode kErrUnknownFilter = 28966;
inline constexpr lc::ErrCode kErrAlreadyOpen = 28967;
inline constexpr lc::ErrCode kErrTargetUnwritable = 28968;

// Attributes of a transfer or a file.
inline constexpr std::uint16_t kAttrFilter = 0x7F00;     // the chosen filter's id
inline constexpr std::uint16_t kAttrQuery = 0x7F04;
inline constexpr std::uint16_t kAttrDataKind = 0x7F05;   // the file's kind (PlainText.h)
inline constexpr std::uint16_t kAttrSourceName = 1031;   // the filter that read the source
inline constexpr std::uint16_t kAttrSettings = 1033;

// Options of FmSetOption.
inline constexpr std::uint16_t kOptNativeExtension = 0x1027;
inline constexpr std::uint16_t kOptSignatureList = 0x1024;
inline constexpr std::uint16_t kOptCompatibleList = 0x1025;
inline constexpr std::uint16_t kOptAutoChoose = 0x102C;

// Component lists (FmLoadComponentList).
inline constexpr std::uint16_t kListSignature = 0x1024;
inline constexpr std::uint16_t kListCompatible = 0x1025;

// Selectors of FmChooseFilters: kind OR direction.
inline constexpr std::uint32_t kSelectAllImport = 1;
inline constexpr std::uint32_t kSelectAllExport = 2;
inline constexpr std::uint32_t kSelectTextImport = 0x10001;
inline constexpr std::uint32_t kSelectTextExport = 0x10002;

// List kinds of FmListEntries.
inline constexpr std::uint16_t kListReferences = 0x101;
inline constexpr std::uint16_t kListNames = 0x102;
inline constexpr std::uint16_t kListEntries = 0x103;

// The program's host information callback (its queries are the program's business), and its
// allocator: operation 1 allocate, 2 free, 3 allocate movable.
using InfoProc = lc::ErrCode (*)(std::uint32_t unused, std::uint16_t query, void* input,
                                 void* output);
using AllocProc = lc::ErrCode (*)(std::uint16_t operation, std::uint32_t unused,
                                  std::uint32_t bytes, void** block);

// A data handler of the program: the transfer running, the source file, the value it was
// registered with and the client data of the import.
using DataHandler = lc::ErrCode (*)(HTRANSFER transfer, const char* path,
                                    std::uint32_t registration, void* client);

// One token of a text run: code, value, payload (text token 61 carries value - 1 bytes).
struct FmToken {
    std::uint16_t code = 0;
    std::int32_t value = 0;
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
};
inline constexpr std::uint16_t kTokenStop = 1;
inline constexpr std::uint16_t kTokenParagraphEnd = 3;
inline constexpr std::uint16_t kTokenText = 61;
// The program's token callback: kNoErr goes on, anything else ends the run with that code.
using TokenProc = lc::ErrCode (*)(void* state, const FmToken& token);

// A file type a data handler serves (the program's FileTypeRegistration).
struct FileTypeCode {
    std::uint16_t size = 14;
    std::uint16_t three = 3;
    std::uint8_t code[4] = {};
    std::uint32_t one = 1;
    std::uint16_t zero = 0;
};
struct FileTypeRegistration {
    std::uint32_t one = 1;
    std::uint32_t handlerKind = 0;
    const char* extension = nullptr;   // at most 5 characters
    const char* displayName = nullptr; // at most 64 characters
    std::uint16_t zero = 0;
    std::uint16_t flags = 0;
    DataHandler entry = nullptr;
    std::uint32_t handlerId = 0;
    FileTypeCode type;
};

// A filter as the registry lists it (the program's filter entry).
struct FilterEntry {
    std::uint16_t id = 0;
    std::string name;        // at most 287 bytes
    std::string second;      // at most 9 bytes
    std::string third;       // at most 255 bytes
    std::uint32_t selector = 0;   // kind OR direction
    std::uint8_t kindByte = 0;
};

// ---- Set-up -------------------------------------------------------------------------------
// 72: opens the filter manager (kErrAlreadyOpen when one is open; the settings file may be
// null or missing).
[[nodiscard]] lc::ErrCode FmOpen(std::uint32_t version, std::uint32_t a, std::uint32_t b,
                                 const char* settingsFile, InfoProc info, HFILTERMGR* out);
// 73: closes it; its transfers and selections are refused from then on.
[[nodiscard]] lc::ErrCode FmClose(HFILTERMGR fm);
// 71: sets an option to a number or, when text is given, a text.
[[nodiscard]] lc::ErrCode FmSetOption(HFILTERMGR fm, std::uint16_t option, std::uint32_t value,
                                      const char* text = nullptr);
[[nodiscard]] lc::ErrCode FmGetOption(HFILTERMGR fm, std::uint16_t option, std::uint32_t* value,
                                      std::string* text);
// 67 and 70: a component list as a file or as memory (entries: a kind letter, a NUL-ended
// name and a NUL-ended version; an empty entry ends it). *count the entries read. A list not
// ended, or an entry without its version, is refused (kErrRefused) and nothing kept.
[[nodiscard]] lc::ErrCode FmLoadComponentListFile(HFILTERMGR fm, std::uint16_t list,
                                                  const char* path, std::uint16_t* count);
[[nodiscard]] lc::ErrCode FmLoadComponentList(HFILTERMGR fm, std::uint16_t list,
                                              const void* data, std::uint32_t size,
                                              std::uint16_t* count);
struct Component {
    char kind = 0;
    std::string name;
    std::string version;
};
[[nodiscard]] const std::vector<Component>* FmComponents(HFILTERMGR fm, std::uint16_t list);
// 69: a folder of filter libraries.
[[nodiscard]] lc::ErrCode FmAddFilterFolder(HFILTERMGR fm, const char* folder);
// 68: a data handler for a kind of data and a direction.
[[nodiscard]] lc::ErrCode FmRegisterDataHandler(HFILTERMGR fm, std::uint32_t kind,
                                                std::uint32_t direction,
                                                std::uint32_t handlerId, DataHandler entry);
// 66: a file type; kErrRefused for a record without extension, name or entry point.
[[nodiscard]] lc::ErrCode FmRegisterFileType(HFILTERMGR fm, const FileTypeRegistration& type);
// 75: registration is over.
[[nodiscard]] lc::ErrCode FmFinishRegistration(HFILTERMGR fm);

// What has been registered, for the program's checks and its information lists.
struct RegisteredHandler {
    std::uint32_t kind;
    std::uint32_t direction;
    std::uint32_t id;
    DataHandler entry;
};
struct RegisteredFileType {
    std::uint32_t handlerKind;
    std::string extension;
    std::string displayName;
    std::uint16_t flags;
    DataHandler entry;
    std::uint32_t handlerId;
    FileTypeCode type;
};
[[nodiscard]] lc::ErrCode FmRegisteredHandlers(HFILTERMGR fm,
                                               std::vector<RegisteredHandler>* out);
[[nodiscard]] lc::ErrCode FmRegisteredFileTypes(HFILTERMGR fm,
                                                std::vector<RegisteredFileType>* out);

// ---- Filters ------------------------------------------------------------------------------
// 85 and 92: the filters of a selector.
[[nodiscard]] lc::ErrCode FmChooseFilters(HFILTERMGR fm, std::uint32_t selector,
                                          HSELECTION* out);
[[nodiscard]] lc::ErrCode FmReleaseSelection(HSELECTION selection);
// 96: the entries of a selection in a block from `alloc` (operation 1): a u16 count, a u16
// entry size and the entries (kListNames: each a NUL-ended name in 288 bytes; the others a
// u16 id then the name). The caller frees the block with alloc's operation 2.
[[nodiscard]] lc::ErrCode FmListEntries(HFILTERMGR fm, std::uint16_t listKind,
                                        HSELECTION selection, AllocProc alloc,
                                        std::uint16_t limit, void** block);
// 98: the id of the filter named `name` (leading blanks skipped); kErrUnknownFilter.
[[nodiscard]] lc::ErrCode FmFilterIdOfName(HFILTERMGR fm, std::uint16_t attr, const char* name,
                                           std::uint16_t* id);
// 81: a filter entry by name.
[[nodiscard]] lc::ErrCode FmFilterEntryByName(HFILTERMGR fm, const char* name,
                                              FilterEntry* out);
[[nodiscard]] lc::ErrCode FmFilterEntry(HFILTERMGR fm, std::uint16_t id, FilterEntry* out);
// 79: the first filter of a selection.
[[nodiscard]] lc::ErrCode FmChooseOneFilter(HFILTERMGR fm, HSELECTION selection,
                                            std::uint16_t* id);
// 88: a line about the filter manager for an information list.
[[nodiscard]] lc::ErrCode FmInfoLine(HFILTERMGR fm, char* buffer, std::uint16_t limit);
// 80: the text of one of its codes.
[[nodiscard]] const char* FmCodeText(lc::ErrCode code);

// ---- Transfers ----------------------------------------------------------------------------
// 83 and 91.
[[nodiscard]] lc::ErrCode FmBeginTransfer(HFILTERMGR fm, std::uint32_t direction,
                                          HTRANSFER* out);
[[nodiscard]] lc::ErrCode FmEndTransfer(HTRANSFER transfer);
// 97: records the filter choice for the transfer (kErrUnknownFilter for an id it lacks).
[[nodiscard]] lc::ErrCode FmSetTransferFilter(HTRANSFER transfer, std::uint16_t attr,
                                              std::uint16_t id, std::uint16_t flags);
// Bit 0 of the transfer's bytes 16 and 18: quiet (no question to the user).
[[nodiscard]] lc::ErrCode FmSetTransferQuiet(HTRANSFER transfer, bool quiet);
// 78: a numbered attribute of a file: kAttrDataKind gives its kind (kKindUnknown for content
// no handler reads); kErrSourceEmpty or kErrSourceUnreadable.
[[nodiscard]] lc::ErrCode FmFileAttribute(HFILTERMGR fm, const char* path, std::uint16_t attr,
                                          std::uint32_t* value);
// 32: the text of a transfer attribute (kAttrSourceName: the filter that read the source).
[[nodiscard]] lc::ErrCode FmTransferText(HTRANSFER transfer, std::uint16_t attr,
                                         std::string* out);
// 40 and 41: the source as a file or as memory (the memory copied).
[[nodiscard]] lc::ErrCode FmSetSourceFile(HTRANSFER transfer, const char* path);
[[nodiscard]] lc::ErrCode FmSetSourceMemory(HTRANSFER transfer, const void* data,
                                            std::uint32_t size);
// 87: imports the file: its kind chooses the data handler of that kind, which is called with
// `client` and its registration value. kErrNoFilter when no filter reads the file's kind,
// kErrNoDataHandler when no handler of the kind is registered.
[[nodiscard]] lc::ErrCode FmImportFile(HFILTERMGR fm, HTRANSFER transfer, const char* path,
                                       void* client, std::uint32_t managerValue);
// 46: runs the text filter of the transfer (the chosen one, else the one the source reads
// best in) over the source (the memory source when set, else `path`), handing `proc` the
// tokens: text (61) and paragraph ends (3). A code of `proc` ends the run with that code.
[[nodiscard]] lc::ErrCode FmRunTextImport(HTRANSFER transfer, const char* path,
                                          std::uint32_t optionsMode, void* state,
                                          TokenProc proc);
// 76: runs an export into `path` with the transfer's filter (a text filter of this manager):
// `produce` is called once with `state` and a token sink; what it hands the sink is written.
struct FmTokenSink;
using ProduceProc = lc::ErrCode (*)(void* state, FmTokenSink* sink);
[[nodiscard]] lc::ErrCode FmRunExport(HTRANSFER transfer, const char* path, void* state,
                                      ProduceProc produce);
// The export tokens: 48 begin, 52 an attribute with a value, 51 a code, 57 and 58 a data
// token of a code, 28 end. Text tokens (61) and paragraph ends (3) make the text written.
[[nodiscard]] lc::ErrCode FmExportBegin(FmTokenSink* sink);
[[nodiscard]] lc::ErrCode FmExportAttribute(FmTokenSink* sink, std::uint16_t code,
                                            std::int32_t value);
[[nodiscard]] lc::ErrCode FmExportCode(FmTokenSink* sink, std::uint16_t code);
[[nodiscard]] lc::ErrCode FmExportData(FmTokenSink* sink, std::uint16_t code, const void* data,
                                       std::uint32_t size);
// A data token with a value of its own (a table's entry count, a byte offset): the value
// FmExportData gives is the payload's length (+ 1 for text).
[[nodiscard]] lc::ErrCode FmExportValueData(FmTokenSink* sink, std::uint16_t code,
                                            std::int32_t value, const void* data,
                                            std::uint32_t size);
[[nodiscard]] lc::ErrCode FmExportEnd(FmTokenSink* sink);

// ---- Stored data --------------------------------------------------------------------------
// Data kept in an older publication, turned into the form the program keeps now by the
// converter registered for its kind: an import's stored data by its file type
// (kConvertByFileType, `key` a FileTypeCode whose 4-byte code is matched) or by its import
// filter (kConvertByFilter, `key` the filter's NUL-ended name); or a file kept whole in memory,
// read by the import of its file type into the data the program keeps of such a file
// (kImportByFileType, `key` a FileTypeCode).
inline constexpr std::uint16_t kConvertByFilter = 1;
inline constexpr std::uint16_t kImportByFileType = 2;
inline constexpr std::uint16_t kConvertByFileType = 3;
using DataConverter = lc::ErrCode (*)(const std::uint8_t* data, std::uint32_t size,
                                      std::vector<std::uint8_t>* out);
// The filter manager that is open, 0 when none is.
[[nodiscard]] HFILTERMGR FmOpenedManager();
// A converter for one kind; kErrRefused for another mode, a null key or entry, an empty name,
// or after FmFinishRegistration.
[[nodiscard]] lc::ErrCode FmRegisterDataConverter(HFILTERMGR fm, std::uint16_t mode,
                                                  const void* key, DataConverter entry);
// 77: `size` bytes of stored data of the kind `mode` and `key` name, converted into *out
// (cleared first). kErrNoDataHandler when no converter serves the kind; the converter's code;
// *out is empty on failure.
[[nodiscard]] lc::ErrCode FmConvertData(HFILTERMGR fm, std::uint16_t mode, const void* key,
                                        const std::uint8_t* data, std::uint32_t size,
                                        std::vector<std::uint8_t>* out);

// The ids of the filter manager's own text filters.
inline constexpr std::uint16_t kFilterTextUtf8 = 1;
inline constexpr std::uint16_t kFilterTextCp949 = 2;
inline constexpr std::uint16_t kFilterTextAscii = 3;
// The tagged-text filter (TaggedText.h); its name is the program's resource string 10096.
inline constexpr std::uint16_t kFilterTagged = 4;
inline constexpr const char* kTaggedFilterName = "Leafcraft Tagged Text";

}  // namespace lc::filtermgr
