/*
 * Builds the chain of content streams whose resources are searched. page reads a page's /Resources
 * through qpdf's page helper, and form links a form's resources to the content that draws it.
 * resource walks that chain outward until a name is found.
 */
#include "Platform/PdfReader/PdfContent.hpp"

#include "Platform/PdfReader/PdfObjectHandle.hpp"

#include <qpdf/QPDFPageObjectHelper.hh>

#include <exception>

namespace plumet {

PdfContent PdfContent::page(const PdfObject &pageObject) {
    PdfObject resources;
    if (pageObject.handle()) {
        try {
            QPDFPageObjectHelper helper(pageObject.handle()->object);
            // The second argument, false, asks the helper for the attribute as it stands rather
            // than a copy.
            resources = makePdfObject(pageObject.handle()->document,
                                      helper.getAttribute("/Resources", false));
        } catch (const std::exception &) {
            // A damaged page gets empty resources, so its lookups find nothing instead of the
            // exception leaving this call.
            resources = {};
        }
    }
    return PdfContent(pageObject, resources, nullptr, true);
}

PdfContent PdfContent::form(const PdfObject &formStream, const PdfObject &resources,
                            const PdfContent &parent) {
    // Only the address of `parent` is kept, so the parent must outlive the form and every lookup
    // through it.
    return PdfContent(formStream, resources, &parent, false);
}

PdfObject PdfContent::resource(std::string_view category, std::string_view name) const {
    // For a form drawn inside a form drawn on a page, this tries the inner form, then the outer
    // one, then the page. The first non-null hit wins.
    for (const PdfContent *content = this; content; content = content->parent_) {
        PdfObject found = content->resources_.get(category).get(name);
        if (!found.isNull())
            return found;
    }
    return {};
}

} // namespace plumet
