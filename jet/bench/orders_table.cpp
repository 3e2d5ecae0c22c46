/*
 * Provides the orders table's columns, its two indexes and its rows. orderRow hashes the row
 * number with mix and takes different bit ranges of the 64-bit result for each value, so the same
 * n always yields the same row. The customer and product lists are function-local statics, built
 * once and then shared by every call.
 */
#include "orders_table.h"

namespace morvik::bench {

namespace {

// A small fixed-step generator: the same n always gives the same row.
uint64_t mix(uint64_t n)
{
    // Each step xors in a shifted copy and multiplies, so every input bit affects every output bit
    // and neighbouring n give unrelated values.
    n += 0x9e3779b97f4a7c15ull;
    n = (n ^ (n >> 30)) * 0xbf58476d1ce4e5b9ull;
    n = (n ^ (n >> 27)) * 0x94d049bb133111ebull;
    return n ^ (n >> 31);
}

const std::vector<std::string>& customers()
{
    static const std::vector<std::string> names = {
        "张伟", "王芳", "李娜", "刘强", "陈静", "杨洋", "赵敏", "黄磊", "周杰", "吴刚",
        "Acme Trading", "Blue River Ltd", "Northwind", "Contoso", "Fabrikam", "上海华东贸易有限公司",
        "北京星光科技", "广州南方食品", "深圳前海物流", "Tailspin Toys",
    };
    return names;
}

const std::vector<std::string>& products()
{
    static const std::vector<std::string> names = {
        "绿茶 500g", "乌龙茶", "咖啡豆 1kg", "Notebook A5", "钢笔", "USB-C cable", "办公椅", "显示器 27\"",
    };
    return names;
}

}  // namespace

// orderRow gives no value for the first, Long column, so the engine has to fill it.
std::vector<jet::ColumnSpec> orderColumns()
{
    using jet::ColumnType;
    return {
        {"订单号", ColumnType::Long, 0, true},
        {"客户", ColumnType::Text, 60},
        {"产品", ColumnType::Text, 60},
        {"数量", ColumnType::Integer},
        {"单价", ColumnType::Currency},
        {"折扣", ColumnType::Double},
        {"下单日期", ColumnType::DateTime},
        {"已发货", ColumnType::Boolean},
        {"备注", ColumnType::Memo},
    };
}

std::vector<jet::IndexSpec> orderIndexes()
{
    return {{"PrimaryKey", {"订单号"}, true}, {"客户", {"客户"}}};
}

std::vector<jet::ColumnValue> orderRow(uint64_t n)
{
    uint64_t r = mix(n);
    // Bits 0 and up pick one of the 20 customers; products use bits from 8, quantity (1 to 50)
    // from 16, price from 24, discount (0.00 to 0.29) from 40, time of day from 48, and the Yes/No
    // flag is bit 60.
    const auto& customer = customers()[r % customers().size()];
    std::vector<jet::ColumnValue> row = {
        {"客户", customer + " " + std::to_string(n % 997)},
        {"产品", products()[(r >> 8) % products().size()]},
        {"数量", int16_t(1 + (r >> 16) % 50)},
        {"单价", jet::Currency{int64_t(100 + (r >> 24) % 500000) * 100}},
        {"折扣", double((r >> 40) % 30) / 100.0},
        {"下单日期", jet::DateTime{40000.0 + double(n % 5000) + double((r >> 48) % 86400) / 86400.0}},
        {"已发货", (r >> 60) % 2 == 1},
    };
    // Only every tenth row carries a memo; the other rows leave that column out of the list.
    if (n % 10 == 0) {
        // 39 characters a sentence: about 3,000 characters in all.
        std::string memo = "订单 " + std::to_string(n) + " 的备注：";
        // 77 repetitions after a short numbered prefix.
        for (int i = 0; i < 77; ++i)
            memo += "客户要求周末送货，包装需加固。Deliver on the weekend. ";
        row.push_back({"备注", memo});
    }
    return row;
}

}  // namespace morvik::bench
