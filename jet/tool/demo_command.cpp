// jettool demo FILE: a small demonstration database built by the engine:
// customers, products and their orders (客户, 产品, 订单) with Chinese names
// and data, a few hundred rows, every common column type including Memo and
// OLE Object, and the orders related to their customers and products by
// relationships that enforce referential integrity. The engine creates the empty database (create_database.h)
// under a temporary name and the file is renamed when complete, so a stopped
// build leaves no half-made file.
#include <filesystem>
#include <string>
#include <vector>

#include "commands.h"
#include "jet/schema/create_database.h"
#include "jet/schema/create_relationship.h"
#include "jet/writing/database_editor.h"
#include "jet/rows/default_value.h"
#include "jet/error.h"
#include "jet/catalog/property_encoder.h"

namespace morvik::jettool {

namespace {

using jet::ColumnSpec;
using jet::ColumnType;
using jet::ColumnValue;

const char* const kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴", "徐", "孙", "马", "朱", "胡"};
const char* const kGivenNames[] = {"伟", "芳", "娜", "敏", "静", "强", "磊", "洋", "艳", "军", "杰", "娟", "涛", "明", "超"};
const char* const kCities[] = {"北京", "上海", "广州", "深圳", "杭州", "成都", "南京", "武汉", "西安", "苏州"};

struct Product {
    const char* name;
    int64_t priceCents;
    const char* note;
};

const Product kProducts[] = {
    {"西湖龙井 250g", 16800, "明前特级，春茶。"},   {"铁观音 500g", 12800, "安溪原产，浓香型。"},
    {"普洱茶饼 357g", 9900, "云南勐海，熟茶。"},     {"景德镇茶杯套装", 25800, "六只装，青花瓷。"},
    {"紫砂壶", 46000, "宜兴原矿紫泥，容量 200 毫升。"}, {"竹制茶盘", 18900, "楠竹，抽屉式储水。"},
    {"咖啡豆 1kg", 13800, "云南保山小粒咖啡，中度烘焙。"}, {"手冲壶", 15900, "不锈钢细口，900 毫升。"},
    {"蜂蜜 500g", 6800, "秦岭百花蜜。"},               {"桂花糕礼盒", 8800, "十二块装，苏式。"},
    {"月饼礼盒", 19800, "双黄莲蓉、五仁、豆沙各两只。"}, {"丝绸围巾", 32800, "杭州桑蚕丝，长 180 厘米。"},
    {"笔记本 A5", 2500, "道林纸，80 页。"},            {"钢笔", 8900, "铱金笔尖，附墨囊。"},
    {"毛笔套装", 12000, "狼毫与羊毫各三支。"},         {"宣纸 100 张", 5600, "安徽泾县，四尺。"},
};

std::string customerName(int i)
{
    std::string name = kSurnames[i % 15];
    name.append(kGivenNames[(i * 7 + 3) % 15]);
    if (i % 4 == 0)
        name.append(kGivenNames[(i * 3) % 15]);
    return name;
}

// A tiny picture for the OLE Object column: a 1x1 PNG of a colour per customer.
jet::Bytes photo(int i)
{
    jet::Bytes png = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 0x0d, 'I', 'H', 'D', 'R',
                      0,    0,   0,   1,   0,    0,    0,    1,    8, 2, 0, 0,    0};
    png.push_back(uint8_t(i * 37));
    png.push_back(uint8_t(i * 91));
    png.push_back(uint8_t(i * 13));
    return png;
}

void relate(jet::DatabaseEditor& editor, const jet::NewRelationship& relationship)
{
    editor.applyChange([&](jet::PageTransaction& pages) {
        jet::createRelationship(pages, editor.database(), relationship, jet::currentJetTime());
    });
}

void buildDemo(jet::DatabaseEditor& editor)
{
    jet::ObjectProperties customerProperties;
    jet::setProperty(customerProperties.object, "Description", std::string("客户的联系方式与会员信息"));
    editor.createTable("客户",
                       {{"客户编号", ColumnType::Long, 0, true},
                        {"姓名", ColumnType::Text, 20},
                        {"城市", ColumnType::Text, 20},
                        {"电话", ColumnType::Text, 20},
                        {"会员", ColumnType::Boolean},
                        {"注册日期", ColumnType::DateTime},
                        {"信用额度", ColumnType::Currency},
                        {"照片", ColumnType::Ole}},
                       {{"PrimaryKey", {"客户编号"}, true}, {"姓名", {"姓名"}}}, customerProperties);
    std::vector<std::vector<ColumnValue>> customers;
    for (int i = 0; i < 60; ++i)
        customers.push_back({{"姓名", customerName(i)},
                             {"城市", std::string(kCities[i % 10])},
                             {"电话", std::to_string(13800000000LL + i * 7919LL)},
                             {"会员", i % 3 != 0},
                             {"注册日期", jet::DateTime{43466.0 + i * 17}},  // from 2019-01-01
                             {"信用额度", jet::Currency{int64_t(1000 + (i % 9) * 500) * 10000}},
                             {"照片", i % 5 == 0 ? jet::Value{} : jet::Value{photo(i)}}});
    editor.insertMany("客户", customers);

    editor.createTable("产品",
                       {{"产品编号", ColumnType::Long},
                        {"名称", ColumnType::Text, 40},
                        {"单价", ColumnType::Currency},
                        {"库存", ColumnType::Integer},
                        {"重量", ColumnType::Double},
                        {"在售", ColumnType::Boolean},
                        {"说明", ColumnType::Memo}},
                       {{"PrimaryKey", {"产品编号"}, true}, {"名称", {"名称"}, false, true}});
    std::vector<std::vector<ColumnValue>> products;
    int n = 0;
    for (const Product& product : kProducts) {
        // Numbered here rather than an AutoNumber, so that a product can be
        // given a new number and its orders follow it.
        products.push_back({{"产品编号", int32_t(1 + n)},
                            {"名称", std::string(product.name)},
                            {"单价", jet::Currency{product.priceCents * 100}},
                            {"库存", int16_t(20 + (n * 37) % 300)},
                            {"重量", 0.25 + n * 0.15},
                            {"在售", n % 6 != 5},
                            {"说明", std::string(product.note)}});
        ++n;
    }
    editor.insertMany("产品", products);

    editor.createTable("订单",
                       {{"订单编号", ColumnType::Long, 0, true},
                        {"客户编号", ColumnType::Long},
                        {"产品编号", ColumnType::Long},
                        {"数量", ColumnType::Integer},
                        {"金额", ColumnType::Currency},
                        {"折扣", ColumnType::Single},
                        {"下单日期", ColumnType::DateTime},
                        {"已发货", ColumnType::Boolean},
                        {"备注", ColumnType::Memo}},
                       {{"PrimaryKey", {"订单编号"}, true}, {"客户编号", {"客户编号"}}, {"下单日期", {"下单日期"}}});
    std::vector<std::vector<ColumnValue>> orders;
    const int productCount = int(std::size(kProducts));
    for (int i = 0; i < 320; ++i) {
        int product = (i * 11) % productCount;
        int16_t quantity = int16_t(1 + (i * 13) % 9);
        std::vector<ColumnValue> row = {
            {"客户编号", int32_t(1 + (i * 17) % 60)},
            {"产品编号", int32_t(1 + product)},
            {"数量", quantity},
            {"金额", jet::Currency{kProducts[product].priceCents * 100 * quantity}},
            {"折扣", float((i % 4) * 5) / 100.0f},
            {"下单日期", jet::DateTime{45292.0 + i * 1.1 + (i % 24) / 24.0}},  // from 2024-01-01
            {"已发货", i < 280},
        };
        if (i % 7 == 0) {
            std::string note = "请在工作日送货，收货前电话联系。";
            if (i % 14 == 0)
                note.append("需要开具发票。");
            row.push_back({"备注", note});
        }
        orders.push_back(std::move(row));
    }
    editor.insertMany("订单", orders);

    // Every order refers to a customer and a product that exist, and keeps
    // doing so: a customer with orders cannot be deleted, and a product that
    // is given a new number takes its orders along.
    relate(editor, {.referencedTable = "客户",
                    .referencedColumns = {"客户编号"},
                    .referencingTable = "订单",
                    .referencingColumns = {"客户编号"}});
    relate(editor, {.referencedTable = "产品",
                    .referencedColumns = {"产品编号"},
                    .referencingTable = "订单",
                    .referencingColumns = {"产品编号"},
                    .cascadeUpdates = true});
}

}  // namespace

int runDemo(const Arguments& arguments, std::ostream& out)
{
    namespace fs = std::filesystem;
    const fs::path target = arguments[0];
    if (fs::exists(target))
        throw jet::Error(jet::ErrorKind::Io, target.string() + " exists; the demo database is only made anew");
    if (target.has_parent_path())
        fs::create_directories(target.parent_path());
    fs::path building = target;
    building += ".building";
    fs::remove(building);
    try {
        jet::createDatabase(building);
        auto editor = jet::DatabaseEditor::open(building);
        buildDemo(*editor);
    } catch (...) {
        std::error_code ignored;
        fs::remove(building, ignored);
        throw;
    }
    fs::rename(building, target);
    out << target.string() << "\n";
    return 0;
}

}  // namespace morvik::jettool
