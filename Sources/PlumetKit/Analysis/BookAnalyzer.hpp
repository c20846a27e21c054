#pragma once

#include "Model/Book.hpp"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <vector>

// The analyses of a whole book's pictures, made ahead of the layouts, checks
// and screens that need them: a program that opens a book starts this in the
// background and finds the pictures ready when it draws them.
namespace plumet::BookAnalyzer {

// The picture files the pages of `book` show: every page in reading order in
// every language of the book, each file once, in the order of their paths. A
// picture path that names no file inside the book folder `root` counts as
// none (`BookPaths::pictureFile`).
std::vector<std::filesystem::path> pictures(const Book &book, const std::filesystem::path &root);

// Analyses the book's `pictures` one after another on the calling thread,
// each from memory, from the book's cache folder or computed and kept there
// (`ImageAnalyzer::analysis`). Only one picture is worked on at a time, so
// the work never takes more than one core from a program's own threads.
// Before each picture `stop` is asked, when given, and the rest is left once
// it says so; after each picture `done` is told its file, when given, also
// for a picture that could not be analysed: that one stays unanalysed and
// whoever lays it out meets the error. Returns the number of pictures done.
std::size_t analyzeAll(const Book &book, const std::filesystem::path &root,
                       const std::function<void(const std::filesystem::path &)> &done,
                       const std::function<bool()> &stop);

// The same for some of the pictures of the book folder `root` (those that
// came into a book after the rest were analysed, for one).
std::size_t analyze(const std::vector<std::filesystem::path> &pictures,
                    const std::filesystem::path &root,
                    const std::function<void(const std::filesystem::path &)> &done,
                    const std::function<bool()> &stop);

} // namespace plumet::BookAnalyzer
