/*
 * Builds an ONNX model in memory by appending protobuf fields to strings, from the inside out:
 * tensors, nodes and value descriptions go into a graph, and the graph into the model.
 * makeConv1x1Model does the assembly and writeConv1x1Model puts its bytes on disk. Nodes are
 * connected only by matching names, so a tensor name must be spelled the same wherever it is
 * produced, consumed or declared.
 */
#include "support/OnnxModelWriter.h"

#include <cstring>
#include <fstream>
#include <stdexcept>

namespace testsupport {

namespace {

// Protobuf wire format: varints and length-delimited fields are all an ONNX
// graph of this shape needs.
class Message {
 public:
  Message& varint(int field, uint64_t value) {
    key(field, 0);
    putVarint(value);
    return *this;
  }
  Message& bytes(int field, const std::string& value) {
    key(field, 2);
    putVarint(value.size());
    out_ += value;
    return *this;
  }
  // The nested message is copied in behind its length, so it must be complete by now; later
  // changes to it don't reach this one.
  Message& message(int field, const Message& value) { return bytes(field, value.out_); }
  const std::string& data() const { return out_; }

 private:
  // The wire type fills the low three bits: field 8 with wire type 2 gives 66.
  void key(int field, int wireType) { putVarint(uint64_t(field) << 3 | uint64_t(wireType)); }
  void putVarint(uint64_t value) {
    // Seven bits go out at a time, lowest first, with the high bit set while more follow: 300
    // becomes the bytes 0xAC 0x02. Zero still writes one byte.
    while (value >= 0x80) {
      out_ += char((value & 0x7f) | 0x80);
      value >>= 7;
    }
    out_ += char(value);
  }
  std::string out_;
};

constexpr int kFloatType = 1;

Message tensorType(const std::vector<int64_t>& dims) {
  Message shape;
  for (int64_t dim : dims) shape.message(1, Message().varint(1, uint64_t(dim)));
  return Message().message(1, Message().varint(1, kFloatType).message(2, shape));
}

Message valueInfo(const std::string& name, const std::vector<int64_t>& dims) {
  return Message().bytes(1, name).message(2, tensorType(dims));
}

// The number of values must equal the product of dims, since nothing here compares them.
Message initializer(const std::string& name, const std::vector<int64_t>& dims,
                    const std::vector<float>& values) {
  Message tensor;
  for (int64_t dim : dims) tensor.varint(1, uint64_t(dim));
  std::string raw(values.size() * sizeof(float), '\0');
  std::memcpy(raw.data(), values.data(), raw.size());
  return tensor.varint(2, kFloatType).bytes(8, name).bytes(9, raw);
}

Message node(const std::string& op, const std::vector<std::string>& inputs, const std::string& output) {
  Message result;
  for (const auto& input : inputs) result.bytes(1, input);
  // The node name is built from operator and output, as in Conv_conv_out, so it stays unique while
  // output names are.
  return result.bytes(2, output).bytes(3, op + "_" + output).bytes(4, op);
}

constexpr int kIntsAttribute = 7;

Message kernelShape1x1() {
  return Message().bytes(1, "kernel_shape").varint(8, 1).varint(8, 1).varint(20, kIntsAttribute);
}

}  // namespace

std::vector<uint8_t> makeConv1x1Model(const OnnxConv1x1& spec) {
  // Each row of weights makes one output plane, so spec.bias needs as many entries as there are
  // rows.
  const auto planes = int64_t(spec.weights.size());
  std::vector<float> weights;
  for (const auto& row : spec.weights) weights.insert(weights.end(), row.begin(), row.end());
  const bool activated = spec.activation != OnnxConv1x1::Activation::None;
  // With an activation the convolution feeds it through conv_out; without one it must write the
  // graph's declared output itself, or nothing would produce that name.
  const std::string convOutput = activated ? "conv_out" : spec.outputName;

  Message graph;
  graph.message(1, node("Conv", {spec.inputName, "W", "B"}, convOutput).message(5, kernelShape1x1()));
  if (activated) {
    const char* op = spec.activation == OnnxConv1x1::Activation::Sigmoid ? "Sigmoid" : "Relu";
    graph.message(1, node(op, {convOutput}, spec.outputName));
  }
  graph.bytes(2, "test_graph");
  graph.message(5, initializer("W", {planes, 3, 1, 1}, weights));
  graph.message(5, initializer("B", {planes}, spec.bias));
  graph.message(11, valueInfo(spec.inputName, {1, 3, spec.inputSize, spec.inputSize}));
  graph.message(12, valueInfo(spec.outputName, {1, planes, spec.inputSize, spec.inputSize}));

  Message model;
  model.varint(1, 7)
      .bytes(2, "vorandel-tests")
      .message(7, graph)
      .message(8, Message().bytes(1, "").varint(2, 11));
  const std::string& data = model.data();
  return {data.begin(), data.end()};
}

void writeConv1x1Model(const std::filesystem::path& path, const OnnxConv1x1& spec) {
  std::filesystem::create_directories(path.parent_path());
  const auto bytes = makeConv1x1Model(spec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // One check covers both steps: a failed open leaves the stream in a failed state, and write then
  // does nothing.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace testsupport
