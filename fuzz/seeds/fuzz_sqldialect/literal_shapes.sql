select top 20 t.id, isnull(t.code, 'none') c, convert(varchar(10), t.d, 120) day, -t.m * -1.5 x
from t where t.d >= '2026-1-2 8:05' and t.code in ('a', N'b', '07') and t.id between -1 and 2.5
insert into t (id, code, d, m) values (-2, 'abcdefghijk', '20260103', 12.345)
update t set m = m - .5, code = 'x''y' where id = - -1
exec p_demo 1, -2, 'a''b', N'中', @take = 0, .5
