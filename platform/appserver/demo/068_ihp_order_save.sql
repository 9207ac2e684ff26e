-- Saving the doctor's order sheets: the stock template the save's stock check reads
-- (system parameter 32). Drugid and dwhid are comma-separated lists of goods and
-- warehouses; stocknum counts base units over every batch.
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('frmPricing_stock', 'stock', 'frmPricing', '药品库存',
   '<sql><value>select s.goodsid, sum(s.stocknum) stocknum from T_Stk_Stock s where charindex('','' + convert(varchar(20), s.dwhId) + '','', '','' + convert(varchar(4000), #dwhid#) + '','') &gt; 0 and charindex('','' + convert(varchar(20), s.goodsid) + '','', '','' + convert(varchar(4000), #Drugid#) + '','') &gt; 0 group by s.goodsid</value></sql>', 11);

-- Herbs in the herbal pharmacy (warehouse 2), in grams, so herbal sheets pass that check.
insert or ignore into T_Stk_Stock(id, dwhId, goodsid, stockno, lotno, stocknum, realcPrice,
    validitydate) values
  (6801, 2, 1101, '2026010101', 'H260101', 5000, 0.08, '2028-01-31 00:00:00'),
  (6802, 2, 1102, '2026010102', 'H260102', 5000, 0.05, '2028-01-31 00:00:00');
