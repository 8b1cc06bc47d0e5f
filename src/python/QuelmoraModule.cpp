// SPDX-License-Identifier: Apache-2.0
// The Python module `quelmora`: read_codes() and read() over the library's
// three entry points. A path (str or os.PathLike) is read as a file; a
// one-dimensional buffer (bytes, bytearray, ...) as an image file's bytes;
// a two- or three-dimensional buffer of uint8 (a NumPy array HxW, HxWx1,
// HxWx3, HxWx4) as pixels.

#include "quelmora/Read.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace py = pybind11;

namespace
{

// Engine names accepted from Python. As a std::map they are kept in alphabetical order, which is
// also the order error messages list them in.
const std::map<std::string, quelmora::Engine> engines = {
    {"qr-first", quelmora::Engine::QrFirst},
    {"window-rows", quelmora::Engine::WindowRows},
    {"reader-only", quelmora::Engine::ReaderOnly},
    {"zbar-only", quelmora::Engine::ZbarOnly},
};

const std::map<std::string, quelmora::Stage> stageNames = {
    {"plain", quelmora::Stage::Plain},
    {"inverted", quelmora::Stage::Inverted},
    {"thresholds", quelmora::Stage::Thresholds},
    {"scaled", quelmora::Stage::Scaled},
    {"filtered", quelmora::Stage::Filtered},
    {"own-grid", quelmora::Stage::OwnGrid},
    {"zbar", quelmora::Stage::Zbar},
    {"micro-qr", quelmora::Stage::MicroQr},
    {"spare", quelmora::Stage::Spare},
};

// Joins the keys with ", " in map order. For the engines this gives "qr-first, reader-only,
// window-rows, zbar-only".
template <typename Value> std::string NamesOf(const std::map<std::string, Value>& table)
{
    std::string names;
    for (const auto& entry : table)
        names += (names.empty() ? "" : ", ") + entry.first;
    return names;
}

// Gives the text of Result.status, ReadError.status and both reprs. A value not covered by the
// switch falls through to "unknown".
std::string StatusName(quelmora::ReadStatus status)
{
    switch (status) {
    case quelmora::ReadStatus::Decoded:
        return "decoded";
    case quelmora::ReadStatus::NothingFound:
        return "nothing-found";
    case quelmora::ReadStatus::Unreadable:
        return "unreadable";
    case quelmora::ReadStatus::TooLarge:
        return "too-large";
    case quelmora::ReadStatus::InvalidOptions:
        return "invalid-options";
    }
    return "unknown";
}

// Turns the keyword arguments into library options. The engine must be named, and each argument
// given as None keeps the default of a freshly constructed ReadOptions.
quelmora::ReadOptions OptionsOf(const std::string& engine,
                                const std::optional<std::vector<std::string>>& stages,
                                const std::optional<std::vector<std::string>>& zbarSettings,
                                const std::optional<std::int64_t>& maxPixels,
                                const std::optional<int>& maxFrames)
{
    quelmora::ReadOptions options;
    const auto named = engines.find(engine);
    if (named == engines.end())
        throw py::value_error("engine must be one of " + NamesOf(engines) + ", not '" + engine +
                              "'");
    options.engine = named->second;
    if (stages) {
        // A given list replaces the default set: only the listed stages remain, and an empty list
        // leaves none.
        options.stages = quelmora::Stages::None();
        for (const std::string& name : *stages) {
            const auto stage = stageNames.find(name);
            if (stage == stageNames.end())
                throw py::value_error("a stage must be one of " + NamesOf(stageNames) + ", not '" +
                                      name + "'");
            // Each name is combined with |; a repeated name combines the same value again.
            options.stages = options.stages | stage->second;
        }
    }
    if (zbarSettings)
        options.zbarSettings = *zbarSettings;
    if (maxPixels)
        options.maxPixels = *maxPixels;
    if (maxFrames)
        options.maxFrames = *maxFrames;
    return options;
}

// Pixels as the library takes them: rows of packed pixels, each row anywhere
// after the previous one. Any other layout (a column slice, a flipped or
// transposed array) is packed into `copy` first.
quelmora::ImageView ViewOf(const py::buffer_info& pixels, const std::string& pixelFormat,
                           std::vector<std::uint8_t>& copy)
{
    // Only format "B" (unsigned char) passes. int8 ("b"), uint16 or float arrays are refused even
    // when their values would fit.
    if (pixels.itemsize != 1 || pixels.format != "B")
        throw py::type_error("pixels must be 8-bit (uint8), not of format '" + pixels.format + "'");
    // A two-dimensional array counts as one channel.
    const py::ssize_t channels = pixels.ndim == 3 ? pixels.shape[2] : 1;
    const std::map<std::string, std::pair<quelmora::PixelFormat, py::ssize_t>> formats = {
        {"grey", {quelmora::PixelFormat::Grey, 1}}, {"rgb", {quelmora::PixelFormat::RGB, 3}},
        {"rgba", {quelmora::PixelFormat::RGBA, 4}}, {"bgr", {quelmora::PixelFormat::BGR, 3}},
        {"bgra", {quelmora::PixelFormat::BGRA, 4}},
    };
    std::string name = pixelFormat;
    if (name.empty())
        name = channels == 1 ? "grey" : channels == 3 ? "rgb" : channels == 4 ? "rgba" : "";
    const auto format = formats.find(name);
    // A named format must have as many channels as the array. For example, "bgr" with an HxWx4
    // array is refused.
    if (format == formats.end() || format->second.second != channels)
        throw py::value_error("pixels must be HxW (grey), or HxWx1, HxWx3 or HxWx4 with a "
                              "pixel_format of as many channels, not " +
                              std::to_string(channels) + " channels as '" + pixelFormat + "'");
    const py::ssize_t height = pixels.shape[0];
    const py::ssize_t width = pixels.shape[1];
    // ImageView holds int sizes. width * channels is checked as well because it becomes the row
    // stride of a copy.
    if (height > INT32_MAX || width > INT32_MAX || width * channels > INT32_MAX)
        throw py::value_error("the image is too large");

    quelmora::ImageView view;
    view.width = int(width);
    view.height = int(height);
    view.format = format->second.first;
    const py::ssize_t rowBytes = width * channels;
    // Rows count as packed when pixels are adjacent, channels adjacent, rows do not overlap and
    // the row step fits an int. Example: a contiguous 480x640x3 array has strides (1920, 3, 1) and
    // is read in place. The slice arr[:, ::2] has stride 6 per pixel and is copied.
    const bool packedRows = pixels.strides[1] == channels &&
                            (pixels.ndim == 2 || pixels.strides[2] == 1) &&
                            pixels.strides[0] >= rowBytes && pixels.strides[0] <= INT32_MAX;
    // An empty image is passed without copying, since no pixel will be read.
    if (packedRows || height == 0 || width == 0) {
        // The view points into the Python buffer, so it is valid only while the caller still holds
        // the buffer_info.
        view.data = static_cast<const std::uint8_t*>(pixels.ptr);
        view.rowStride = int(pixels.strides[0]);
        return view;
    }
    // The copy is tightly packed, so its row stride is exactly width * channels.
    copy.resize(std::size_t(rowBytes * height));
    const auto* base = static_cast<const std::uint8_t*>(pixels.ptr);
    // Each byte is addressed from the first element with signed strides, so flipped arrays with
    // negative strides are gathered correctly.
    for (py::ssize_t y = 0; y < height; ++y)
        for (py::ssize_t x = 0; x < width; ++x)
            for (py::ssize_t c = 0; c < channels; ++c)
                copy[std::size_t(y * rowBytes + x * channels + c)] =
                    base[y * pixels.strides[0] + x * pixels.strides[1] +
                         (pixels.ndim == 3 ? c * pixels.strides[2] : 0)];
    view.data = copy.data();
    view.rowStride = int(rowBytes);
    return view;
}

quelmora::ReadResult Read(const py::object& image, const quelmora::ReadOptions& options,
                          const std::string& pixelFormat)
{
    // Only str and objects with __fspath__ count as paths. A bytes object has no __fspath__, so it
    // is read as file contents, not as a name.
    if (py::isinstance<py::str>(image) || py::hasattr(image, "__fspath__")) {
        // The file system's bytes of the name, as os.fsencode gives them, so
        // that names which are not UTF-8 reach the file unchanged.
        const py::object os = py::module_::import("os");
        const std::string path = py::bytes(os.attr("fsencode")(image));
        // The GIL is released only after the last Python object is used; the read itself touches
        // no Python state, so other threads can run meanwhile.
        py::gil_scoped_release unlocked;
        return quelmora::ReadCodesInFile(path, options);
    }
    if (!PyObject_CheckBuffer(image.ptr()))
        throw py::type_error("read_codes takes a path, an image file's bytes or an array of "
                             "pixels, not " +
                             std::string(py::str(py::type::of(image).attr("__name__"))));
    // The buffer stays requested until Read returns, so the data pointers below remain valid while
    // the GIL is released.
    const py::buffer_info buffer = py::reinterpret_borrow<py::buffer>(image).request();
    std::vector<std::uint8_t> copy;
    if (buffer.ndim == 1) {
        // Any one-byte item is accepted here, for example an int8 array, because only the raw
        // bytes are passed on.
        if (buffer.itemsize != 1)
            throw py::type_error("an image file's bytes must be a buffer of bytes");
        const auto* data = static_cast<const std::uint8_t*>(buffer.ptr);
        // A strided one-dimensional buffer, for example memoryview(b)[::2], is gathered into
        // contiguous bytes first.
        if (buffer.strides[0] != 1) {
            for (py::ssize_t i = 0; i < buffer.shape[0]; ++i)
                copy.push_back(data[i * buffer.strides[0]]);
            data = copy.data();
        }
        const std::size_t size = std::size_t(buffer.shape[0]);
        py::gil_scoped_release unlocked;
        return quelmora::ReadCodesInBytes(data, size, options);
    }
    if (buffer.ndim != 2 && buffer.ndim != 3)
        throw py::value_error("pixels must have 2 or 3 dimensions (HxW or HxWxC), not " +
                              std::to_string(buffer.ndim));
    // ViewOf may point the view into copy, which lives in this frame until the read below has
    // returned.
    const quelmora::ImageView view = ViewOf(buffer, pixelFormat, copy);
    py::gil_scoped_release unlocked;
    return quelmora::ReadCodes(view, options);
}

py::object ReadErrorType()
{
    // The class is looked up by name on the imported module each time an error is raised.
    return py::module_::import("quelmora").attr("ReadError");
}

} // namespace

PYBIND11_MODULE(quelmora, m)
{
    m.doc() = "Reads QR codes (and, with zbar, other barcodes) in images: Quelmora's decoding "
              "library.";
    m.attr("__version__") = QUELMORA_VERSION;
    // PyErr_NewExceptionWithDoc returns a new reference, which reinterpret_steal takes over. The
    // class derives from Exception.
    m.add_object("ReadError",
                 py::reinterpret_steal<py::object>(PyErr_NewExceptionWithDoc(
                     "quelmora.ReadError",
                     "The image could not be read: its .status is 'unreadable', 'too-large' or "
                     "'invalid-options'.",
                     PyExc_Exception, nullptr)));

    py::class_<quelmora::Code>(m, "Code", "One code read from an image.")
        .def_property_readonly(
            "bytes", [](const quelmora::Code& c) { return py::bytes(c.bytes); },
            "The data bytes the symbol holds, exactly.")
        .def_readonly("text", &quelmora::Code::text, "The data as text.")
        .def_readonly("is_text", &quelmora::Code::isText,
                      "False when the bytes hold control characters no text would.")
        .def_readonly("text_encoding", &quelmora::Code::textEncoding,
                      "The character set the bytes were read with.")
        .def_property_readonly(
            "eci",
            [](const quelmora::Code& c) -> py::object {
                // A negative designator stands for none given.
                return c.eci < 0 ? py::none() : py::object(py::int_(c.eci));
            },
            "The ECI designator the symbol names, or None.")
        .def_property_readonly(
            "position",
            [](const quelmora::Code& c) -> py::object {
                // Each point becomes an (x, y) tuple, and the points are returned as a tuple in
                // the library's order.
                if (!c.hasPosition)
                    return py::none();
                py::list corners;
                for (const quelmora::Point& p : c.position)
                    corners.append(py::make_tuple(p.x, p.y));
                return py::tuple(corners);
            },
            "The corners (x, y): top-left, top-right, bottom-right, bottom-left as the symbol "
            "reads; None when unknown.")
        .def_readonly("symbology", &quelmora::Code::symbology,
                      "'QR-Code', 'Micro QR', or zbar's name (EAN-13, ...).")
        .def_property_readonly(
            "version",
            [](const quelmora::Code& c) -> py::object {
                // Version 0 stands for unknown.
                return c.version == 0 ? py::none() : py::object(py::int_(c.version));
            },
            "1-40 (1-4 for Micro QR), or None when unknown.")
        .def_property_readonly(
            "ec_level",
            [](const quelmora::Code& c) -> py::object {
                return c.ecLevel.empty() ? py::none() : py::object(py::str(c.ecLevel));
            },
            "'L', 'M', 'Q' or 'H', or None when unknown.")
        .def_readonly("decoder", &quelmora::Code::decoder, "'zxing', 'reader' or 'zbar'.")
        .def_readonly("attempt", &quelmora::Code::attempt, "The attempt that read it.")
        .def_readonly("page", &quelmora::Code::page, "The frame or page, from 1.")
        .def("__repr__", [](const quelmora::Code& c) {
            // Example: <quelmora.Code 'HELLO' QR-Code version 1 level M>. The version and level
            // parts are left out when unknown.
            return "<quelmora.Code " + std::string(py::repr(py::str(c.text))) + " " + c.symbology +
                   (c.version ? " version " + std::to_string(c.version) : "") +
                   (c.ecLevel.empty() ? "" : " level " + c.ecLevel) + ">";
        });

    py::class_<quelmora::ReadResult>(m, "Result", "What read() found in an image.")
        .def_property_readonly(
            "status", [](const quelmora::ReadResult& r) { return StatusName(r.status); },
            "'decoded', 'nothing-found', 'unreadable', 'too-large' or 'invalid-options'.")
        .def_readonly("error", &quelmora::ReadResult::error,
                      "Why the image could not be read, for people.")
        .def_readonly("left_out", &quelmora::ReadResult::leftOut,
                      "Frames or pages the bounds left unread, for people; empty if none.")
        .def_readonly("codes", &quelmora::ReadResult::codes, "The codes, in reading order.")
        .def("__repr__", [](const quelmora::ReadResult& r) {
            // Example: <quelmora.Result decoded, 2 codes>.
            return "<quelmora.Result " + StatusName(r.status) + ", " +
                   std::to_string(r.codes.size()) + " codes>";
        });

    // pybind11 keeps the pointers it is given as docstrings.
    static const std::string arguments =
        "image: a path (str or os.PathLike), an image file's bytes (bytes, bytearray, any "
        "one-dimensional buffer), or pixels: a uint8 array HxW (grey), HxWx3 (RGB) or HxWx4 "
        "(RGBA), or any buffer of that shape.\n"
        "engine: 'qr-first' (QR and Micro QR, cheapest attempts first), 'window-rows' (zbar "
        "with every symbology, then the QR reader), 'reader-only', 'zbar-only'.\n"
        "stages: names of the attempts that may run (plain, inverted, thresholds, scaled, "
        "filtered, own-grid, zbar, micro-qr, spare); None for all but the spare ones.\n"
        "zbar_settings: zbar's settings, each as after zbarimg's -S.\n"
        "max_pixels, max_frames: lower bounds than the library's own.\n"
        "pixel_format: 'bgr' or 'bgra' for pixels in that order (OpenCV's); None for grey, "
        "RGB or RGBA by the number of channels.";
    // Static storage keeps these strings, and the c_str() pointers handed to m.def below, alive
    // after module initialisation returns.
    static const std::string readDoc =
        "Reads the codes of an image; the Result says what became of it.\n\n" + arguments;
    static const std::string readCodesDoc =
        "Reads the codes of an image: a list of Code, empty when it holds none. Raises "
        "ReadError when the image cannot be read.\n\n" +
        arguments;
    // Shared by both functions: the options are built before any reading, so a bad engine or stage
    // name raises ValueError before a file is opened.
    auto read = [](const py::object& image, const std::string& engine,
                   const std::optional<std::vector<std::string>>& stages,
                   const std::optional<std::vector<std::string>>& zbarSettings,
                   const std::optional<std::int64_t>& maxPixels,
                   const std::optional<int>& maxFrames, const std::optional<std::string>& format) {
        return Read(image, OptionsOf(engine, stages, zbarSettings, maxPixels, maxFrames),
                    format.value_or(""));
    };
    // After image, every argument is keyword-only, for example read(img, engine='zbar-only').
    m.def("read", read, py::arg("image"), py::kw_only(), py::arg("engine") = "qr-first",
          py::arg("stages") = py::none(), py::arg("zbar_settings") = py::none(),
          py::arg("max_pixels") = py::none(), py::arg("max_frames") = py::none(),
          py::arg("pixel_format") = py::none(), readDoc.c_str());
    m.def(
        "read_codes",
        [read](const py::object& image, const std::string& engine,
               const std::optional<std::vector<std::string>>& stages,
               const std::optional<std::vector<std::string>>& zbarSettings,
               const std::optional<std::int64_t>& maxPixels, const std::optional<int>& maxFrames,
               const std::optional<std::string>& format) {
            // Decoded and nothing-found both return the code list, empty in the second case; every
            // other status raises ReadError.
            quelmora::ReadResult result =
                read(image, engine, stages, zbarSettings, maxPixels, maxFrames, format);
            if (result.status == quelmora::ReadStatus::Decoded ||
                result.status == quelmora::ReadStatus::NothingFound)
                return result.codes;
            const py::object type = ReadErrorType();
            // The message is the library's error text, or the status name when that text is empty.
            const py::object error =
                type(result.error.empty() ? StatusName(result.status) : result.error);
            // The status is set on the instance so callers can tell too-large from unreadable
            // without parsing the message.
            error.attr("status") = StatusName(result.status);
            PyErr_SetObject(type.ptr(), error.ptr());
            // The exception is set first, so error_already_set hands this exact ReadError instance
            // back to Python.
            throw py::error_already_set();
        },
        py::arg("image"), py::kw_only(), py::arg("engine") = "qr-first",
        py::arg("stages") = py::none(), py::arg("zbar_settings") = py::none(),
        py::arg("max_pixels") = py::none(), py::arg("max_frames") = py::none(),
        py::arg("pixel_format") = py::none(), readCodesDoc.c_str());
}
