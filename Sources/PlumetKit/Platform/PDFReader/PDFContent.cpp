/*
 * Builds page and form contents, and resolves a resource name by walking from a content up through
 * its parents until one has the entry.
 */
#include "Platform/PDFReader/PDFContent.hpp"

#include "Platform/PDFReader/PDFObjectHandle.hpp"

namespace plumet {

PDFContent PDFContent::page(const PDFObject &pageObject) {
    PDFObject resources;
    // A page without a handle gets null resources, so its own lookups find nothing.
    if (pageObject.handle())
        resources = pageObject.handle()->pageResources();
    return PDFContent(pageObject, resources, nullptr, true);
}

PDFContent PDFContent::form(const PDFObject &formStream, const PDFObject &resources,
                            const PDFContent &parent) {
    return PDFContent(formStream, resources, &parent, false);
}

PDFObject PDFContent::resource(std::string_view category, std::string_view name) const {
    // For a form drawn on a page, the form's resources come first, then the page's; the first
    // non-null wins. The parent is held by pointer, so it must outlive the form.
    for (const PDFContent *content = this; content; content = content->parent_) {
        PDFObject found = content->resources_.get(category).get(name);
        if (!found.isNull())
            return found;
    }
    return {};
}

} // namespace plumet
