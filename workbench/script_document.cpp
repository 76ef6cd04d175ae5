#include "workbench/script_document.h"

// The name a file is shown by in questions: its name without the folder.
text::WideView BareName(text::WideView fileName) {
    const size_t slash = fileName.find_last_of(ZAL_WIDE("/\\"));
    return slash == text::WideView::npos ? fileName : fileName.substr(slash + 1);
}
