/*
 * Two constant tables say which image properties travel between the property dictionary and an
 * image file, and under which exiv2 key. One covers the {TIFF}, {EXIF} and {GPS} blocks and gives
 * each property a TagKind; the other covers {IPTC} and says whether a dataset may repeat. Code
 * elsewhere sees them only through the two accessors at the end, as read-only spans. A single row
 * serves both directions, so changing one alters what is read as well as what is written. A
 * property without a row is dropped, so supporting a new one starts with a row here.
 */
#include "platform/imageio/MetadataTags.h"

#include <array>

namespace plat::imageio {

namespace {

using K = TagKind;

// The dictionary name can't be derived from the exiv2 key, so both are spelled out:
// "FocalLenIn35mmFilm" pairs with FocalLengthIn35mmFilm, "SubsecTimeOriginal" with
// SubSecTimeOriginal, and most GPS names lose their prefix. The kind must suit the form in the
// file. ExifVersion holds ASCII digits, so [2, 3, 2] stands for "0232", while GPSVersionID holds
// plain byte numbers and is an IntegerList. A Coordinate of 48.8583 degrees corresponds to 48
// degrees, 51 minutes and 29.88 seconds; its hemisphere is a separate Text row, such as
// LatitudeRef. AltitudeRef is an Integer because EXIF stores a number there, not a letter.
constexpr std::array kExifRules{
    ExifTagRule{kTiffBlock, "Make", "Exif.Image.Make", K::Text},
    ExifTagRule{kTiffBlock, "Model", "Exif.Image.Model", K::Text},
    ExifTagRule{kTiffBlock, "Software", "Exif.Image.Software", K::Text},
    ExifTagRule{kTiffBlock, "DateTime", "Exif.Image.DateTime", K::Text},
    ExifTagRule{kTiffBlock, "Artist", "Exif.Image.Artist", K::Text},
    ExifTagRule{kTiffBlock, "Copyright", "Exif.Image.Copyright", K::Text},
    ExifTagRule{kTiffBlock, "ImageDescription", "Exif.Image.ImageDescription", K::Text},
    ExifTagRule{kTiffBlock, "HostComputer", "Exif.Image.HostComputer", K::Text},
    ExifTagRule{kTiffBlock, "Orientation", "Exif.Image.Orientation", K::Integer},
    ExifTagRule{kTiffBlock, "XResolution", "Exif.Image.XResolution", K::Real},
    ExifTagRule{kTiffBlock, "YResolution", "Exif.Image.YResolution", K::Real},
    ExifTagRule{kTiffBlock, "ResolutionUnit", "Exif.Image.ResolutionUnit", K::Integer},
    ExifTagRule{kTiffBlock, "_YCbCrPositioning", "Exif.Image.YCbCrPositioning", K::Integer},

    ExifTagRule{kExifBlock, "ExposureTime", "Exif.Photo.ExposureTime", K::Real},
    ExifTagRule{kExifBlock, "FNumber", "Exif.Photo.FNumber", K::Real},
    ExifTagRule{kExifBlock, "ExposureProgram", "Exif.Photo.ExposureProgram", K::Integer},
    ExifTagRule{kExifBlock, "ISOSpeedRatings", "Exif.Photo.ISOSpeedRatings", K::IntegerList},
    ExifTagRule{kExifBlock, "ExifVersion", "Exif.Photo.ExifVersion", K::Version},
    ExifTagRule{kExifBlock, "DateTimeOriginal", "Exif.Photo.DateTimeOriginal", K::Text},
    ExifTagRule{kExifBlock, "DateTimeDigitized", "Exif.Photo.DateTimeDigitized", K::Text},
    ExifTagRule{kExifBlock, "OffsetTime", "Exif.Photo.OffsetTime", K::Text},
    ExifTagRule{kExifBlock, "OffsetTimeOriginal", "Exif.Photo.OffsetTimeOriginal", K::Text},
    ExifTagRule{kExifBlock, "OffsetTimeDigitized", "Exif.Photo.OffsetTimeDigitized", K::Text},
    ExifTagRule{kExifBlock, "ComponentsConfiguration", "Exif.Photo.ComponentsConfiguration", K::IntegerList},
    ExifTagRule{kExifBlock, "ShutterSpeedValue", "Exif.Photo.ShutterSpeedValue", K::Real},
    ExifTagRule{kExifBlock, "ApertureValue", "Exif.Photo.ApertureValue", K::Real},
    ExifTagRule{kExifBlock, "BrightnessValue", "Exif.Photo.BrightnessValue", K::Real},
    ExifTagRule{kExifBlock, "ExposureBiasValue", "Exif.Photo.ExposureBiasValue", K::Real},
    ExifTagRule{kExifBlock, "MaxApertureValue", "Exif.Photo.MaxApertureValue", K::Real},
    ExifTagRule{kExifBlock, "SubjectDistance", "Exif.Photo.SubjectDistance", K::Real},
    ExifTagRule{kExifBlock, "MeteringMode", "Exif.Photo.MeteringMode", K::Integer},
    ExifTagRule{kExifBlock, "LightSource", "Exif.Photo.LightSource", K::Integer},
    ExifTagRule{kExifBlock, "Flash", "Exif.Photo.Flash", K::Integer},
    ExifTagRule{kExifBlock, "FocalLength", "Exif.Photo.FocalLength", K::Real},
    ExifTagRule{kExifBlock, "SubjectArea", "Exif.Photo.SubjectArea", K::IntegerList},
    ExifTagRule{kExifBlock, "SubsecTimeOriginal", "Exif.Photo.SubSecTimeOriginal", K::Text},
    ExifTagRule{kExifBlock, "SubsecTimeDigitized", "Exif.Photo.SubSecTimeDigitized", K::Text},
    ExifTagRule{kExifBlock, "FlashPixVersion", "Exif.Photo.FlashpixVersion", K::Version},
    ExifTagRule{kExifBlock, "ColorSpace", "Exif.Photo.ColorSpace", K::Integer},
    ExifTagRule{kExifBlock, "PixelXDimension", "Exif.Photo.PixelXDimension", K::Integer},
    ExifTagRule{kExifBlock, "PixelYDimension", "Exif.Photo.PixelYDimension", K::Integer},
    ExifTagRule{kExifBlock, "SensingMethod", "Exif.Photo.SensingMethod", K::Integer},
    ExifTagRule{kExifBlock, "SceneType", "Exif.Photo.SceneType", K::Integer},
    ExifTagRule{kExifBlock, "CustomRendered", "Exif.Photo.CustomRendered", K::Integer},
    ExifTagRule{kExifBlock, "ExposureMode", "Exif.Photo.ExposureMode", K::Integer},
    ExifTagRule{kExifBlock, "WhiteBalance", "Exif.Photo.WhiteBalance", K::Integer},
    ExifTagRule{kExifBlock, "DigitalZoomRatio", "Exif.Photo.DigitalZoomRatio", K::Real},
    ExifTagRule{kExifBlock, "FocalLenIn35mmFilm", "Exif.Photo.FocalLengthIn35mmFilm", K::Integer},
    ExifTagRule{kExifBlock, "SceneCaptureType", "Exif.Photo.SceneCaptureType", K::Integer},
    ExifTagRule{kExifBlock, "Contrast", "Exif.Photo.Contrast", K::Integer},
    ExifTagRule{kExifBlock, "Saturation", "Exif.Photo.Saturation", K::Integer},
    ExifTagRule{kExifBlock, "Sharpness", "Exif.Photo.Sharpness", K::Integer},
    ExifTagRule{kExifBlock, "LensSpecification", "Exif.Photo.LensSpecification", K::RealList},
    ExifTagRule{kExifBlock, "LensMake", "Exif.Photo.LensMake", K::Text},
    ExifTagRule{kExifBlock, "LensModel", "Exif.Photo.LensModel", K::Text},
    ExifTagRule{kExifBlock, "BodySerialNumber", "Exif.Photo.BodySerialNumber", K::Text},
    ExifTagRule{kExifBlock, "CameraOwnerName", "Exif.Photo.CameraOwnerName", K::Text},

    ExifTagRule{kGpsBlock, "GPSVersion", "Exif.GPSInfo.GPSVersionID", K::IntegerList},
    ExifTagRule{kGpsBlock, "LatitudeRef", "Exif.GPSInfo.GPSLatitudeRef", K::Text},
    ExifTagRule{kGpsBlock, "Latitude", "Exif.GPSInfo.GPSLatitude", K::Coordinate},
    ExifTagRule{kGpsBlock, "LongitudeRef", "Exif.GPSInfo.GPSLongitudeRef", K::Text},
    ExifTagRule{kGpsBlock, "Longitude", "Exif.GPSInfo.GPSLongitude", K::Coordinate},
    ExifTagRule{kGpsBlock, "AltitudeRef", "Exif.GPSInfo.GPSAltitudeRef", K::Integer},
    ExifTagRule{kGpsBlock, "Altitude", "Exif.GPSInfo.GPSAltitude", K::Real},
    ExifTagRule{kGpsBlock, "TimeStamp", "Exif.GPSInfo.GPSTimeStamp", K::Time},
    ExifTagRule{kGpsBlock, "DateStamp", "Exif.GPSInfo.GPSDateStamp", K::Text},
    ExifTagRule{kGpsBlock, "SpeedRef", "Exif.GPSInfo.GPSSpeedRef", K::Text},
    ExifTagRule{kGpsBlock, "Speed", "Exif.GPSInfo.GPSSpeed", K::Real},
    ExifTagRule{kGpsBlock, "ImgDirectionRef", "Exif.GPSInfo.GPSImgDirectionRef", K::Text},
    ExifTagRule{kGpsBlock, "ImgDirection", "Exif.GPSInfo.GPSImgDirection", K::Real},
    ExifTagRule{kGpsBlock, "DestBearingRef", "Exif.GPSInfo.GPSDestBearingRef", K::Text},
    ExifTagRule{kGpsBlock, "DestBearing", "Exif.GPSInfo.GPSDestBearing", K::Real},
    ExifTagRule{kGpsBlock, "HPositioningError", "Exif.GPSInfo.GPSHPositioningError", K::Real},
};

// These rows need no block field, since they all belong to {IPTC}. A slash is part of the name:
// "Caption/Abstract" is one key, not a path into a nested dictionary. The last field decides the
// shape of the value: with true, two keywords are two Keywords datasets in the file and one array
// of two strings in the dictionary; with false, the value is a single string, as for City.
// Flipping it therefore changes what users of the dictionary receive and must supply. The exiv2
// spelling is often shorter, as in SuppCategory or Caption.
constexpr std::array kIptcRules{
    IptcTagRule{"Country/PrimaryLocationName", "Iptc.Application2.CountryName", false},
    IptcTagRule{"Province/State", "Iptc.Application2.ProvinceState", false},
    IptcTagRule{"Source", "Iptc.Application2.Source", false},
    IptcTagRule{"SupplementalCategory", "Iptc.Application2.SuppCategory", true},
    IptcTagRule{"SpecialInstructions", "Iptc.Application2.SpecialInstructions", false},
    IptcTagRule{"ObjectName", "Iptc.Application2.ObjectName", false},
    IptcTagRule{"Headline", "Iptc.Application2.Headline", false},
    IptcTagRule{"Keywords", "Iptc.Application2.Keywords", true},
    IptcTagRule{"SubLocation", "Iptc.Application2.SubLocation", false},
    IptcTagRule{"OriginalTransmissionReference", "Iptc.Application2.TransmissionReference", false},
    IptcTagRule{"Contact", "Iptc.Application2.Contact", true},
    IptcTagRule{"Category", "Iptc.Application2.Category", false},
    IptcTagRule{"Caption/Abstract", "Iptc.Application2.Caption", false},
    IptcTagRule{"City", "Iptc.Application2.City", false},
    IptcTagRule{"Writer/Editor", "Iptc.Application2.Writer", true},
    IptcTagRule{"CopyrightNotice", "Iptc.Application2.Copyright", false},
    IptcTagRule{"Byline", "Iptc.Application2.Byline", true},
    IptcTagRule{"Country/PrimaryLocationCode", "Iptc.Application2.CountryCode", false},
    IptcTagRule{"BylineTitle", "Iptc.Application2.BylineTitle", true},
    IptcTagRule{"Credit", "Iptc.Application2.Credit", false},
    IptcTagRule{"DateCreated", "Iptc.Application2.DateCreated", false},
};

}  // namespace

// The span points straight at the constexpr array, with no copy made. The array has static storage
// and its strings are literals, so the span and the views in its rows stay valid for the whole run
// and can be read from several threads without a lock. Rows come in table order: {TIFF}, then
// {EXIF}, then {GPS}. The length follows from the initializer, so a new row needs no count
// adjusted.
std::span<const ExifTagRule> exifTagRules() {
  return kExifRules;
}
// The same lifetime holds here as for exifTagRules(). The rows are in no sorted order, so finding
// a name takes a scan, not a binary search.
std::span<const IptcTagRule> iptcTagRules() {
  return kIptcRules;
}

}  // namespace plat::imageio
